// Named resources: compiled-in blocks, run-time blocks, exact reads.
#include <gtest/gtest.h>

#include "Resources.h"

namespace {

TEST(Resources, EmbeddedFileIsFoundByNameAndType) {
  auto stream = TResourceStream::Open("greeting", "TXT");
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->Size(), 16u);
  char text[17] = {};
  EXPECT_TRUE(stream->ReadExact(text, 16));
  EXPECT_STREQ(text, "hello, resource\n");
  EXPECT_FALSE(TResourceStream::Open("greeting", "BMP").has_value());
  EXPECT_FALSE(TResourceStream::Open("Greeting", "TXT").has_value());
}

TEST(Resources, ReadsPastTheEndFailAndReadNothing) {
  RegisterResource("block", "TGA", {1, 2, 3, 4, 5});
  auto stream = TResourceStream::Open("block", "TGA");
  ASSERT_TRUE(stream.has_value());
  uint8_t out[8] = {};
  EXPECT_TRUE(stream->ReadExact(out, 2));
  EXPECT_FALSE(stream->ReadExact(out, 4));
  EXPECT_EQ(stream->Position(), 2u);
  EXPECT_TRUE(stream->ReadExact(out, 3));
  EXPECT_EQ(out[2], 5);
  EXPECT_TRUE(stream->ReadExact(out, 0));
  UnregisterResource("block", "TGA");
  EXPECT_FALSE(TResourceStream::Open("block", "TGA").has_value());
}

TEST(Resources, EmptyNameIsAName) {
  RegisterResource("", "BMP", {});
  auto stream = TResourceStream::Open("", "BMP");
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->Size(), 0u);
  UnregisterResource("", "BMP");
}

}  // namespace
