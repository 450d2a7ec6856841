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
}

// As on the platform the viewer was first written for, and as file names are
// resolved: letter case does not matter, but an exact entry comes first and
// two entries that differ only in case leave the name unresolved.
TEST(Resources, NamesAndTypesAreLookedUpIgnoringAsciiLetterCase) {
  auto embedded = TResourceStream::Open("GREETING", "txt");
  ASSERT_TRUE(embedded.has_value());
  EXPECT_EQ(embedded->Size(), 16u);

  RegisterResource("Hull", "BMP", {1});
  EXPECT_EQ(TResourceStream::Open("hull", "bmp")->Size(), 1u);
  EXPECT_EQ(TResourceStream::Open("HULL", "Bmp")->Size(), 1u);
  EXPECT_FALSE(TResourceStream::Open("hul", "BMP").has_value());
  EXPECT_FALSE(TResourceStream::Open("hull\xC9", "BMP").has_value());

  RegisterResource("hull", "BMP", {1, 2});
  EXPECT_EQ(TResourceStream::Open("Hull", "BMP")->Size(), 1u);  // exact entries first
  EXPECT_EQ(TResourceStream::Open("hull", "BMP")->Size(), 2u);
  EXPECT_FALSE(TResourceStream::Open("HULL", "BMP").has_value());  // two candidates
  UnregisterResource("Hull", "BMP");
  UnregisterResource("hull", "BMP");

  // Only ASCII letters fold: other bytes must be equal.
  RegisterResource("caf\xE9", "TGA", {3});
  EXPECT_FALSE(TResourceStream::Open("CAF\xC9", "TGA").has_value());
  EXPECT_TRUE(TResourceStream::Open("CAF\xE9", "tga").has_value());
  UnregisterResource("caf\xE9", "TGA");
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
