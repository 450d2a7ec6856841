// The JSON writer: floats and doubles that read back to the same value,
// strings that are always valid JSON, and commas in the right places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "JsonWriter.h"
#include "MiniJson.h"

namespace {

TEST(JsonWriter, FloatsReadBackToTheSameValue) {
  struct Row {
    float value;
    const char* text;  // nullptr: only the round trip is checked
  };
  const Row rows[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {0.011764707f, nullptr},
      {1e20f, nullptr},
      {std::numeric_limits<float>::max(), nullptr},
      {std::numeric_limits<float>::denorm_min(), nullptr},
      {std::numeric_limits<float>::min(), nullptr},
      {16777217.0f, nullptr},
      {std::numeric_limits<float>::quiet_NaN(), "\"NaN\""},
      {std::numeric_limits<float>::infinity(), "\"Infinity\""},
      {-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
  };
  for (const Row& row : rows) {
    const std::string text = TJsonWriter::FloatText(row.value);
    SCOPED_TRACE(text);
    if (row.text) {
      EXPECT_EQ(text, row.text);
    }
    if (std::isfinite(row.value)) {
      // Valid as a JSON number, and the same bits when read back as a float.
      const minijson::TValue parsed = minijson::Parse(text);
      ASSERT_EQ(parsed.Kind, minijson::TValue::Number);
      const float back = std::strtof(text.c_str(), nullptr);
      // Comparing bytes rather than values tells 0 from -0, which EXPECT_EQ would treat as equal.
      EXPECT_EQ(std::memcmp(&back, &row.value, 4), 0);
    }
  }
}

TEST(JsonWriter, DoublesReadBackToTheSameValueAndKeepAFraction) {
  struct Row {
    double value;
    const char* text;  // nullptr: only the round trip is checked
  };
  const Row rows[] = {
      {0.0, "0.0"},
      {1.0, "1.0"},
      {-3.0, "-3.0"},
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {0.2224970755432153, "0.2224970755432153"},
      {1e-7, "1e-07"},
      {std::numeric_limits<double>::max(), nullptr},
      {std::numeric_limits<double>::denorm_min(), nullptr},
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
      {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
  };
  for (const Row& row : rows) {
    const std::string text = TJsonWriter::DoubleText(row.value);
    SCOPED_TRACE(text);
    if (row.text) {
      EXPECT_EQ(text, row.text);
    }
    if (std::isfinite(row.value)) {
      const minijson::TValue parsed = minijson::Parse(text);
      ASSERT_EQ(parsed.Kind, minijson::TValue::Number);
      const double back = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&back, &row.value, sizeof back), 0);
    }
  }
}

TEST(JsonWriter, StringsAreEscapedAndAlwaysValid) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string json;
    std::string readBack;  // as a JSON reader decodes it (UTF-8)
  };
  const Row rows[] = {
      {"plain", "box01", "\"box01\"", "box01"},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"control bytes", std::string("t\tn\n\x01\0", 6), "\"t\\tn\\n\\u0001\\u0000\"", std::string("t\tn\n\x01\0", 6)},
      {"valid UTF-8 passes", "caf\xC3\xA9", "\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {"a byte outside UTF-8 is the character of its number", "caf\xE9", "\"caf\\u00E9\"", "caf\xC3\xA9"},
      {"overlong form is not UTF-8", "\xC0\xAF", "\"\\u00C0\\u00AF\"", "\xC3\x80\xC2\xAF"},
      {"cut sequence", "\xE2\x82", "\"\\u00E2\\u0082\"", "\xC3\xA2\xC2\x82"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string json = TJsonWriter::StringText(row.bytes);
    EXPECT_EQ(json, row.json);
    // The written text must parse as JSON and decode to the expected bytes.
    EXPECT_EQ(minijson::Parse(json).Text, row.readBack);
  }
}

TEST(JsonWriter, NestingPlacesCommasAndTheSinkGetsEverything) {
  std::string out;
  {
    // All output reaches the caller only through the sink.
    TJsonWriter json([&out](std::string_view Text) { out.append(Text); });
    json.BeginObject();
    json.Key("a");
    json.Integer(-3);
    json.Key("b");
    json.BeginArray();
    json.BeginArray();
    json.EndArray();
    json.Bool(true);
    json.Number(0.5f);
    json.String("x");
    json.EndArray();
    json.Key("c");
    json.BeginObject();
    json.EndObject();
    json.EndObject();
    // Finish ends the document with a newline.
    json.Finish();
  }
  // Commas appear only between siblings: none after a key, none inside empty containers, and none
  // after the last item.
  EXPECT_EQ(out, "{\"a\":-3,\"b\":[[],true,0.5,\"x\"],\"c\":{}}\n");
}

TEST(JsonWriter, LargeDocumentsReachTheSinkInPieces) {
  std::string out;
  int pieces = 0;
  {
    // Counts the sink calls, to show that output is delivered in more than one piece.
    TJsonWriter json([&](std::string_view Text) {
      out.append(Text);
      ++pieces;
    });
    json.BeginArray();
    for (int i = 0; i < 100000; ++i) {
      json.BeginArray();
      json.Integer(i);
      json.EndArray();
    }
    json.EndArray();
    json.Finish();
  }
  // A document of this size must reach the sink in more than one call.
  EXPECT_GT(pieces, 1);
  const minijson::TValue parsed = minijson::Parse(out);
  ASSERT_EQ(parsed.Items.size(), 100000u);
  // The last inner array holds the last index, so nothing was lost between pieces.
  EXPECT_EQ(parsed[99999][0].Num, 99999);
}

}  // namespace
