# Writes a C++ source that registers the bytes of INPUT as resource NAME of TYPE.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" hexlength)
math(EXPR size "${hexlength} / 2")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.\n#include \"Resources.h\"\nnamespace {\nconst uint8_t kData[] = {${bytes} 0};\nstruct TRegister {\n  TRegister() { RegisterStaticResource(\"${NAME}\", \"${TYPE}\", kData, ${size}); }\n} registerIt;\n}  // namespace\n")
