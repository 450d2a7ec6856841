// A minimal strict JSON reader for tests of the tools' output: it accepts only
// well-formed JSON (so a test also proves the output is valid) and keeps the
// order of object members.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace minijson {

// A tagged value: Kind says which of the other fields hold data, and the rest stay at their
// defaults. An object keeps its names and values in two parallel vectors, so a repeated member
// name is kept twice rather than merged.
struct TValue {
  enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool Boolean = false;
  double Num = 0;
  std::string Text;                  // a string, or a number's own text
  std::vector<TValue> Items;         // array elements
  std::vector<std::string> Keys;     // object member names, in order
  std::vector<TValue> Members;       // object member values, same order

  // The member named Name; throws when there is none.
  const TValue& operator[](const std::string& Name) const {
    // A linear search; when a name is repeated, the first member with that name wins.
    for (size_t i = 0; i < Keys.size(); ++i) {
      if (Keys[i] == Name) return Members[i];
    }
    throw std::runtime_error("no member " + Name);
  }
  // Items.at throws std::out_of_range past the end; a value that is not an array has no items, so
  // any index throws.
  const TValue& operator[](size_t Index) const { return Items.at(Index); }
  bool Has(const std::string& Name) const {
    for (const std::string& key : Keys) {
      if (key == Name) return true;
    }
    return false;
  }
  // Reads Text, not Num, so a number's own digits are rounded straight to float instead of through
  // a double first; a value with empty Text gives 0.
  float AsFloat() const { return std::strtof(Text.c_str(), nullptr); }
};

// A recursive-descent reader over a string it does not copy. At is a byte offset into that string
// and only moves forward, so the string must outlive the parser.
class TParser {
 public:
  explicit TParser(const std::string& AText) : Text(AText) {}

  // After one value only whitespace may follow; "1 2", for example, fails at offset 2.
  TValue Document() {
    TValue value = Value();
    Space();
    if (At != Text.size()) Fail("text after the document");
    return value;
  }

 private:
  // Every error names the byte offset reached, so a failing test points at the spot in the tool's
  // output.
  [[noreturn]] void Fail(const std::string& What) {
    throw std::runtime_error("JSON: " + What + " at " + std::to_string(At));
  }
  void Space() {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\n' || Text[At] == '\r' || Text[At] == '\t')) ++At;
  }
  // Skips whitespace before looking, and consumes C only when it matches.
  bool Take(char C) {
    Space();
    if (At < Text.size() && Text[At] == C) {
      ++At;
      return true;
    }
    return false;
  }
  void Expect(char C) {
    if (!Take(C)) Fail(std::string("expected ") + C);
  }
  // Does not skip whitespace (Value already has) and does not check what follows, so "trueX" takes
  // "true" and the X then fails as unexpected text.
  bool Word(const char* W) {
    const std::string word(W);
    if (Text.compare(At, word.size(), word) != 0) return false;
    At += word.size();
    return true;
  }

  TValue Value() {
    Space();
    if (At >= Text.size()) Fail("end of text");
    TValue value;
    const char c = Text[At];
    if (c == '{') {
      ++At;
      value.Kind = TValue::Object;
      // An empty object returns at once. After a comma the loop requires another member, so a
      // trailing comma as in {"a":1,} fails in StringBody.
      if (Take('}')) return value;
      do {
        // Needed because StringBody expects the quote at At and skips no whitespace itself.
        Space();
        value.Keys.push_back(StringBody());
        Expect(':');
        value.Members.push_back(Value());
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++At;
      value.Kind = TValue::Array;
      if (Take(']')) return value;
      do {
        // After a comma Value runs again, so in [1,] the ']' reaches NumberText and fails there as
        // a missing digit.
        value.Items.push_back(Value());
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.Kind = TValue::String;
      value.Text = StringBody();
    } else if (Word("true")) {
      value.Kind = TValue::Bool;
      value.Boolean = true;
    } else if (Word("false")) {
      value.Kind = TValue::Bool;
    } else if (Word("null")) {
      value.Kind = TValue::Null;
    } else {
      // Anything that is not another kind is read as a number, and a stray letter fails in
      // NumberText. Num is converted only from text that has already passed the grammar check.
      value.Kind = TValue::Number;
      value.Text = NumberText();
      value.Num = std::strtod(value.Text.c_str(), nullptr);
    }
    return value;
  }

  // Follows the JSON number grammar: an optional minus, then either a lone 0 or a run of digits,
  // an optional fraction and an optional signed exponent. Every part that is present must have at
  // least one digit, so "-" or "1." fails.
  std::string NumberText() {
    const size_t start = At;
    auto digits = [&] {
      const size_t from = At;
      while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') ++At;
      if (At == from) Fail("expected a digit");
    };
    if (Text[At] == '-') ++At;
    // A leading zero takes no more digits: "012" is read as 0, and the caller then rejects "12".
    if (At < Text.size() && Text[At] == '0') {
      ++At;
    } else {
      digits();
    }
    if (At < Text.size() && Text[At] == '.') {
      ++At;
      digits();
    }
    if (At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
      ++At;
      if (At < Text.size() && (Text[At] == '+' || Text[At] == '-')) ++At;
      digits();
    }
    return Text.substr(start, At - start);
  }

  static void AppendUtf8(std::string& Out, uint32_t C) {
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | C >> 6);
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xE0 | C >> 12);
      Out += static_cast<char>(0x80 | (C >> 6 & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }

  // Decodes one string whose opening quote must sit at At and consumes the closing quote. Bytes of
  // 0x80 and above are copied unchanged.
  std::string StringBody() {
    if (At >= Text.size() || Text[At] != '"') Fail("expected a string");
    ++At;
    std::string out;
    for (;;) {
      if (At >= Text.size()) Fail("unterminated string");
      // Taken as unsigned, so bytes of 0x80 and above are not negative and do not trip the
      // control-character check.
      const unsigned char c = static_cast<unsigned char>(Text[At++]);
      if (c == '"') return out;
      if (c < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (At >= Text.size()) Fail("unterminated escape");
      const char e = Text[At++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // At is at most Text.size() here, so the subtraction cannot wrap.
          if (Text.size() - At < 4) Fail("short \\u escape");
          const std::string hex = Text.substr(At, 4);
          // The hex digits are checked first because strtoul would also accept a sign or stop
          // early on a bad digit.
          if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) Fail("bad \\u escape");
          At += 4;
          AppendUtf8(out, static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
  }

  const std::string& Text;
  size_t At = 0;
};

// The temporary parser lives until the end of the full expression, which covers the whole call on
// Text.
inline TValue Parse(const std::string& Text) { return TParser(Text).Document(); }

}  // namespace minijson
