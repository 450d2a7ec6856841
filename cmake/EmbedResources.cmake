# embed_resources(<target> NAME <name> TYPE <type> FILE <path> [NAME ... TYPE ... FILE ...]...)
# Compiles each file into <target> as a named resource of the given type.
function(embed_resources target)
  set(args ${ARGN})
  list(LENGTH args count)
  set(index 0)
  while(index LESS count)
    math(EXPR i1 "${index} + 1")
    math(EXPR i3 "${index} + 3")
    math(EXPR i5 "${index} + 5")
    list(GET args ${i1} name)
    list(GET args ${i3} type)
    list(GET args ${i5} file)
    get_filename_component(file "${file}" ABSOLUTE)
    string(MAKE_C_IDENTIFIER "${target}_${name}_${type}" id)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/resources/${id}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DNAME=${name} -DTYPE=${type} -DID=${id}
              -P "${V3DS_EMBED_SCRIPT}"
      DEPENDS "${file}" "${V3DS_EMBED_SCRIPT}"
      VERBATIM)
    target_sources(${target} PRIVATE "${out}")
    math(EXPR index "${index} + 6")
  endwhile()
endfunction()
set(V3DS_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake" CACHE INTERNAL "")
