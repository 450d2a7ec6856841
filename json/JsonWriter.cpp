// The streaming JSON writer of the command-line tools and the glTF writer.
#include "JsonWriter.h"

#include <charconv>  // Required for: std::to_chars()
#include <cmath>
#include <cstdio>

namespace {

// Once Buffer reaches this many bytes, closing an object or array hands it to the sink. Only
// EndObject and EndArray check this, so a long run of plain values can grow the buffer past it
// until the next close or Finish.
constexpr size_t kFlushSize = 64 * 1024;

// Length of the well-formed UTF-8 sequence starting at Text[At], or 0 when
// the bytes there are not one (overlong forms, surrogates and values past
// U+10FFFF included).
size_t Utf8SequenceLength(std::string_view Text, size_t At) {
  const auto byte = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
  const uint8_t lead = byte(At);
  size_t length;
  // The lead byte narrows the second byte's range. 0xE0 needs 0xA0..0xBF, or the form is overlong.
  // 0xED needs 0x80..0x9F, or it encodes a surrogate. 0xF0 needs 0x90..0xBF, or it is overlong.
  // 0xF4 needs 0x80..0x8F, or it goes past U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
  // 0xC0 and 0xC1 fall through to the rejecting branch, because they could only start overlong
  // two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of Text is rejected here, before the reads below. At must
  // already lie inside Text, as AppendString's loop ensures.
  if (Text.size() - At < length) return 0;
  if (byte(At + 1) < low || byte(At + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(At + i) < 0x80 || byte(At + i) > 0xBF) return 0;
  }
  return length;
}

void AppendString(std::string& Out, std::string_view Text) {
  Out += '"';
  for (size_t i = 0; i < Text.size();) {
    const uint8_t c = static_cast<uint8_t>(Text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(Text, i);
      if (length > 0) {
        Out.append(Text.substr(i, length));
        i += length;
        continue;
      }
      // A byte outside UTF-8: the character of the same number, escaped.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      Out += escaped;
      ++i;
      continue;
    }
    switch (c) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
          Out += escaped;
        } else {
          Out += static_cast<char>(c);
        }
        break;
    }
    ++i;
  }
  Out += '"';
}

}  // namespace

TJsonWriter::TJsonWriter(TSink ASink) : Sink(std::move(ASink)) {}

// Text written without Finish still reaches the sink through this flush, but without the trailing
// newline.
TJsonWriter::~TJsonWriter() { Flush(); }

std::string TJsonWriter::FloatText(float Value) {
  // Non-finite values become quoted strings so the document stays valid JSON, and a reader then
  // finds a string where a number was expected.
  if (std::isnan(Value)) return "\"NaN\"";
  if (std::isinf(Value)) return Value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char text[32];
#ifdef __cpp_lib_to_chars
  // to_chars with no precision gives the shortest text that reads back to the same float, so 0.1f
  // becomes "0.1" rather than a nine-digit form.
  const auto result = std::to_chars(text, text + sizeof text, Value);
  return std::string(text, result.ptr);
#else
  // C++ libraries without floating-point to_chars (the browser build's): the
  // fewest digits that always read back as the same float.
  return std::string(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%.9g", static_cast<double>(Value))));
#endif
}

std::string TJsonWriter::DoubleText(double Value) {
  if (std::isnan(Value)) return "\"NaN\"";
  if (std::isinf(Value)) return Value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char text[40];
#ifdef __cpp_lib_to_chars
  const auto result = std::to_chars(text, text + sizeof text, Value);
  std::string out(text, result.ptr);
#else
  std::string out(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%.17g", Value)));
#endif
  // Only doubles get the suffix: 3.0 becomes "3.0", while FloatText writes 3.0f as "3". A value
  // already in exponent form, such as "1e+20", contains 'e' and is left alone.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

std::string TJsonWriter::StringText(std::string_view Text) {
  std::string out;
  AppendString(out, Text);
  return out;
}

// Right after a Key, the value takes no comma. Otherwise every element but the first of the
// innermost open container is preceded by ','. At the top level First is empty, so nothing is
// added.
void TJsonWriter::BeforeValue() {
  if (AfterKey) {
    AfterKey = false;
    return;
  }
  if (!First.empty()) {
    if (!First.back()) Buffer += ',';
    First.back() = false;
  }
}

void TJsonWriter::BeginObject() {
  BeforeValue();
  Buffer += '{';
  First.push_back(true);
}

void TJsonWriter::EndObject() {
  // Each End call must match an earlier Begin call, since it pops that container's entry from
  // First.
  First.pop_back();
  Buffer += '}';
  if (Buffer.size() >= kFlushSize) Flush();
}

void TJsonWriter::BeginArray() {
  BeforeValue();
  Buffer += '[';
  First.push_back(true);
}

void TJsonWriter::EndArray() {
  First.pop_back();
  Buffer += ']';
  if (Buffer.size() >= kFlushSize) Flush();
}

// A key counts as an element of its object, so the comma goes before the key. AfterKey then stops
// the value that follows from getting a second comma.
void TJsonWriter::Key(std::string_view Name) {
  BeforeValue();
  AppendString(Buffer, Name);
  Buffer += ':';
  AfterKey = true;
}

void TJsonWriter::String(std::string_view Text) {
  BeforeValue();
  AppendString(Buffer, Text);
}

void TJsonWriter::Integer(int64_t Value) {
  BeforeValue();
  char text[24];
  // 24 characters cover every int64_t, which needs at most 20 including the sign, so the result is
  // always complete.
  const auto result = std::to_chars(text, text + sizeof text, Value);
  Buffer.append(text, result.ptr);
}

void TJsonWriter::Bool(bool Value) {
  BeforeValue();
  Buffer += Value ? "true" : "false";
}

void TJsonWriter::Null() {
  BeforeValue();
  Buffer += "null";
}

void TJsonWriter::Number(float Value) {
  BeforeValue();
  Buffer += FloatText(Value);
}

void TJsonWriter::Number(double Value) {
  BeforeValue();
  Buffer += DoubleText(Value);
}

void TJsonWriter::Finish() {
  // The newline is added before the flush so it reaches the sink together with the last piece.
  Buffer += '\n';
  Flush();
}

void TJsonWriter::Flush() {
  // An empty buffer makes no call, so the sink never receives empty text.
  if (Buffer.empty()) return;
  Sink(Buffer);
  Buffer.clear();
}
