// TextureFromBMP: the bytes handed to the upload, every failure with its
// exact box in both modes, and every prefix of a good bitmap.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>

#include "AllocationProbe.h"
#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using texturetest::Bmp;
using texturetest::Bmp24;
using texturetest::Bytes;
using texturetest::LastUpload;
using texturetest::TBmpSpec;
using texturetest::TScopedResource;

const texturetest::TReaderUnderTest kBmp = {TextureFromBMP, "tex.bmp", "tex", "BMP"};

class BmpReader : public texturetest::TTextureTest {
 protected:
  // Loads Data as "tex.bmp"; true when a texture was made.
  bool LoadFile(const Bytes& Data) { return Load(kBmp, Data, false); }
  bool LoadResource(const Bytes& Data) { return Load(kBmp, Data, true); }
  // A successful load: one upload of Width x Height GL_RGB pixels.
  void ExpectUploaded(int Width, int Height, int Alignment, const Bytes& Pixels) {
    if (!ExpectOneUpload(Width, Height, GL_RGB)) return;
    EXPECT_EQ(LastUpload().InternalFormat, 3);
    EXPECT_EQ(LastUpload().UnpackAlignment, Alignment);
    EXPECT_EQ(LastUpload().Pixels, Pixels);
  }
};

TEST_F(BmpReader, TwoByTwoPaddedRowsAreReadInOnePieceAndUploadedBottomRowFirst) {
  // Rows of 6 bytes padded to 8, biSizeImage 16, first the bottom row.
  const Bytes file = Bmp24(2, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}});
  ASSERT_EQ(file.size(), 54u + 16u);
  EXPECT_TRUE(LoadFile(file));
  // Blue-green-red becomes red-green-blue; the padding stays as it was and
  // OpenGL reads the last row without it.
  ExpectUploaded(2, 2, 4, {30, 20, 10, 60, 50, 40, 0, 0, 90, 80, 70, 120, 110, 100});
  const std::vector<std::string> tail(glrecord::Calls().end() - 1, glrecord::Calls().end());
  EXPECT_EQ(tail[0], "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 2, 2, GL_RGB, GL_UNSIGNED_BYTE)");
  EXPECT_EQ(glrecord::Calls().size(), 6u);
}

TEST_F(BmpReader, RedBlueExchangeSkipsThePaddingOfEachRow) {
  const Bytes file = Bmp24(1, {{1, 2, 3}, {4, 5, 6}});
  Bytes pixels(file.begin() + 54, file.end());
  pixels[3] = 7;  // a padding byte that must stay where it is
  EXPECT_TRUE(LoadFile(Bmp({.Width = 1, .Height = 2, .SizeImage = 8, .Pixels = pixels})));
  ExpectUploaded(1, 2, 4, {3, 2, 1, 7, 6, 5, 4});
}

TEST_F(BmpReader, ZeroSizeImageReadsWidthTimesHeightTimesBitsOverEight) {
  // 4 x 4 x 24 / 8 = 48 bytes; the bytes after them are not pixels.
  Bytes pixels(48);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  Bytes trailing{0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(LoadFile(Bmp({.Width = 4, .Height = 4, .Pixels = texturetest::Concat({pixels, trailing})})));
  SwapRedBlue(pixels.data(), 16);
  ExpectUploaded(4, 4, 4, pixels);
}

TEST_F(BmpReader, ZeroSizeImageWithPaddedRowsTakesThePaddingThatFollows) {
  // 3 x 2: the computed size is 18 bytes, the file's rows are 12 bytes each.
  const Bytes pixels = texturetest::PadRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}});
  EXPECT_TRUE(LoadFile(Bmp({.Width = 3, .Height = 2, .Pixels = pixels})));
  ExpectUploaded(3, 2, 4, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 13, 12, 11, 16, 15, 14, 19, 18, 17});
}

TEST_F(BmpReader, RowsBackToBackAreUploadedWithAlignmentOne) {
  // 3 x 2 with exactly the 18 computed bytes and nothing after them.
  EXPECT_TRUE(LoadFile(Bmp({.Width = 3, .Height = 2, .Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}})));
  ExpectUploaded(3, 2, 1, {3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17});
  const auto& calls = glrecord::Calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[5], "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)");
  EXPECT_EQ(calls[7], "glPixelStorei(GL_UNPACK_ALIGNMENT, 4)");
}

TEST_F(BmpReader, PaletteBytesMovePixelDataAndBfOffBitsIsIgnored) {
  // biClrUsed 4: four palette bytes, pixel data from offset 58.
  EXPECT_TRUE(LoadFile(Bmp({.Width = 1, .Height = 1, .SizeImage = 4, .ClrUsed = 4, .Palette = {9, 9, 9, 9},
                            .Pixels = {10, 20, 30, 0}})));
  ExpectUploaded(1, 1, 4, {30, 20, 10});
}

TEST_F(BmpReader, SignatureIsNotChecked) {
  EXPECT_TRUE(LoadFile(Bmp({.Width = 1, .Height = 1, .SizeImage = 4, .Signature = false, .Pixels = {10, 20, 30, 0}})));
  ExpectUploaded(1, 1, 4, {30, 20, 10});
}

TEST_F(BmpReader, NegativeHeightIsFlippedToBottomRowFirst) {
  // Top-down: the first row stored is the top row.
  const Bytes top{1, 2, 3};
  const Bytes bottom{4, 5, 6};
  EXPECT_TRUE(LoadFile(Bmp({.Width = 1, .Height = -2, .Pixels = texturetest::PadRows({top, bottom})})));
  ExpectUploaded(1, 2, 4, {6, 5, 4, 0, 3, 2, 1});
}

TEST_F(BmpReader, ThirtyTwoBitBitmapIsTakenAsThreeBytePixels) {
  EXPECT_TRUE(LoadFile(Bmp({.Width = 2, .Height = 1, .BitCount = 32, .Pixels = {1, 2, 3, 4, 5, 6, 7, 8}})));
  ExpectUploaded(2, 1, 4, {3, 2, 1, 6, 5, 4});
}

TEST_F(BmpReader, ZeroWidthOrHeightStillMakesATexture) {
  EXPECT_TRUE(LoadFile(Bmp({.Width = 0, .Height = 5})));
  EXPECT_EQ(Id, 1u);
  EXPECT_TRUE(LoadFile(Bmp({.Width = 5, .Height = 0})));
  EXPECT_EQ(Id, 2u);
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_EQ(glrecord::Uploads().size(), 2u);
}

TEST_F(BmpReader, ResourceModeReadsTheSameBytes) {
  EXPECT_TRUE(LoadResource(Bmp24(2, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}})));
  ExpectUploaded(2, 2, 4, {30, 20, 10, 60, 50, 40, 0, 0, 90, 80, 70, 120, 110, 100});
}

TEST_F(BmpReader, ResourceModeTakesPaddingAndBackToBackRowsAlike) {
  const Bytes padded = texturetest::PadRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}});
  EXPECT_TRUE(LoadResource(Bmp({.Width = 3, .Height = 2, .Pixels = padded})));
  ExpectUploaded(3, 2, 4, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 13, 12, 11, 16, 15, 14, 19, 18, 17});
}

// One row per failure: the file's bytes and the file-mode box. In resource
// mode every one of them gives the resource read message.
struct TBmpFailure {
  const char* Name;
  Bytes File;
  const char* Text;  // "%s" stands for the file name
};

std::string WithName(const char* Text, const std::string& Name) {
  std::string text = Text;
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.replace(at, 2, Name);
}

std::vector<TBmpFailure> FailureRows() {
  const Bytes good = Bmp24(2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  return {
      {"empty file", {}, "Error reading bitmap header"},
      {"one byte short of the headers", texturetest::Prefix(good, 53), "Error reading bitmap header"},
      {"palette shorter than biClrUsed", Bmp({.Width = 1, .Height = 1, .ClrUsed = 10, .Palette = {1, 2, 3, 4}}),
       "Error reading palette"},
      {"palette of 4 GiB", Bmp({.Width = 1, .Height = 1, .ClrUsed = 0xFFFFFFFF}), "Error reading palette"},
      {"pixel data shorter than biSizeImage", texturetest::Prefix(good, 54 + 15), "Error reading bitmap data"},
      {"pixel data shorter than the computed size", Bmp({.Width = 2, .Height = 2, .Pixels = Bytes(11)}),
       "Error reading bitmap data"},
      {"biSizeImage of 2 GiB", Bmp({.Width = 1, .Height = 1, .SizeImage = 0x7FFFFFF0, .Pixels = {1, 2, 3, 4}}),
       "Error reading bitmap data"},
      {"8-bit pixel data, fewer bytes than 24-bit pixels",
       Bmp({.Width = 4, .Height = 2, .BitCount = 8, .SizeImage = 8, .Pixels = Bytes(8)}), "Error reading bitmap data"},
      {"biSizeImage smaller than the pixels, nothing after it",
       Bmp({.Width = 2, .Height = 2, .SizeImage = 4, .Pixels = Bytes(4)}), "Error reading bitmap data"},
      {"1.8 GB of pixels claimed by a tiny file", Bmp({.Width = 30000, .Height = 20000, .Pixels = Bytes(20)}),
       "Error reading bitmap data"},
      {"negative width", Bmp({.Width = -1, .Height = 1, .SizeImage = 4, .Pixels = Bytes(4)}),
       "Unsupported bitmap size - %s"},
      // Sides of 65535 are taken, so their short data is what fails; one more is not.
      {"width of 65535", Bmp({.Width = 65535, .Height = 1, .Pixels = Bytes(8)}), "Error reading bitmap data"},
      {"width over 65535", Bmp({.Width = 65536, .Height = 1, .Pixels = Bytes(8)}), "Unsupported bitmap size - %s"},
      {"height of -65535", Bmp({.Width = 1, .Height = -65535, .Pixels = Bytes(8)}), "Error reading bitmap data"},
      {"height under -65535", Bmp({.Width = 1, .Height = -65536, .Pixels = Bytes(8)}), "Unsupported bitmap size - %s"},
      {"most negative height", Bmp({.Width = 1, .Height = INT32_MIN, .Pixels = Bytes(8)}),
       "Unsupported bitmap size - %s"},
      {"pixels over 2 GiB", Bmp({.Width = 65535, .Height = 65535, .Pixels = Bytes(8)}), "Unsupported bitmap size - %s"},
      // Padded rows of 65535 pixels take 196608 bytes: 10922 of them stay
      // below 2^31 bytes, the most GLU's mipmap builder can index; one row
      // more does not. A small biSizeImage leaves the pixel count alone to decide.
      {"padded rows just under 2 GiB", Bmp({.Width = 65535, .Height = 10922, .SizeImage = 4, .Pixels = Bytes(4)}),
       "Error reading bitmap data"},
      {"padded rows just over 2 GiB", Bmp({.Width = 65535, .Height = 10923, .SizeImage = 4, .Pixels = Bytes(4)}),
       "Unsupported bitmap size - %s"},
      {"computed size over 4 GiB", Bmp({.Width = 30000, .Height = 30000, .BitCount = 65535, .Pixels = Bytes(8)}),
       "Unsupported bitmap size - %s"},
  };
}

TEST_F(BmpReader, MissingFileIsAnOpeningError) {
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromBMP("maps\\nowhere.bmp", id, false));
  EXPECT_EQ(id, kUntouched);
  ExpectOnlyMessage("Error opening maps\\nowhere.bmp", "BMP Unit");
}

TEST_F(BmpReader, EachFileFailureHasItsBoxAndLeavesNothingBehind) {
  for (const TBmpFailure& row : FailureRows()) {
    SCOPED_TRACE(row.Name);
    Messages.Messages.clear();
    allocationprobe::Reset();
    EXPECT_FALSE(LoadFile(row.File));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage(WithName(row.Text, "tex.bmp"), "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20) << "allocated for bytes the file does not hold";
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(BmpReader, MissingResourceHasItsOwnCaption) {
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromBMP("nowhere.bmp", id, true));
  EXPECT_EQ(id, kUntouched);
  ExpectOnlyMessage("File not found in resource - nowhere.bmp", "BMP Texture");
}

TEST_F(BmpReader, EveryOtherResourceFailureIsAReadFailure) {
  for (const TBmpFailure& row : FailureRows()) {
    SCOPED_TRACE(row.Name);
    Messages.Messages.clear();
    allocationprobe::Reset();
    EXPECT_FALSE(LoadResource(row.File));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage("Unable to read from resource - tex.bmp", "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20);
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(BmpReader, EveryPrefixOfAGoodBitmapEndsCleanly) {
  const Bytes good = Bmp24(3, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  for (size_t length = 0; length <= good.size(); ++length) {
    SCOPED_TRACE(length);
    for (const bool fromResource : {false, true}) {
      Messages.Messages.clear();
      glrecord::Reset();
      const Bytes prefix = texturetest::Prefix(good, length);
      const bool made = fromResource ? LoadResource(prefix) : LoadFile(prefix);
      EXPECT_EQ(made, length == good.size());
      EXPECT_EQ(Messages.Messages.size(), made ? 0u : 1u);
      EXPECT_EQ(Id, made ? 1u : kUntouched);
      EXPECT_EQ(Files.OpenCount(), 0);
    }
  }
}

}  // namespace
