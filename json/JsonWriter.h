// A small streaming JSON writer for the command-line tools and the glTF
// writer: objects, arrays, strings, integers, booleans and numbers. Commas are placed by the
// writer; the caller only has to nest Begin/End calls properly and give every
// value inside an object a Key first.
//
// Numbers are written in the shortest form that reads back to the same value
// of their type (32-bit floats, doubles; a whole double keeps a ".0" so that
// it reads as a number with a fraction, as JSON libraries write it);
// not-a-number and the infinities, which JSON has no numbers for, are
// the strings "NaN", "Infinity" and "-Infinity". Strings are byte strings:
// valid UTF-8 passes through, and any other byte is written as the escaped
// character of the same number (\u0080 to \u00FF), so the output is always
// valid JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TJsonWriter {
 public:
  using TSink = std::function<void(std::string_view Text)>;

  // Text goes to Sink in pieces of a few tens of kilobytes.
  explicit TJsonWriter(TSink Sink);
  ~TJsonWriter();
  TJsonWriter(const TJsonWriter&) = delete;
  TJsonWriter& operator=(const TJsonWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view Name);
  void String(std::string_view Text);
  void Integer(int64_t Value);
  void Bool(bool Value);
  void Null();
  void Number(float Value);
  void Number(double Value);
  // Ends the document with a newline and hands everything to the sink.
  void Finish();

  // The text a single value would be written as (for tests and messages).
  static std::string FloatText(float Value);
  static std::string DoubleText(double Value);
  static std::string StringText(std::string_view Text);

 private:
  void BeforeValue();
  void Flush();

  TSink Sink;
  std::string Buffer;
  // One entry per open object or array: true until its first element.
  std::vector<bool> First;
  bool AfterKey = false;
};
