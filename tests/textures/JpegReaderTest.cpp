// TextureFromJPEG: pictures written by libjpeg in the test, decoded to the
// exact RGBA buffer libjpeg itself gives (bottom row first, alpha 255) and to
// within a small tolerance of the colours written; the load failures with
// their boxes; data that fails to decode raised; every prefix of a picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "AllocationProbe.h"
#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using texturetest::Bytes;
using texturetest::LastUpload;
using texturetest::ReferenceRgbaBottomUp;
using texturetest::TScopedResource;
using texturetest::WriteJpeg;

constexpr int kTolerance = 3;  // quality 100, no chroma subsampling, blocks of one colour

// A picture of Width x Height, top row first, each pixel Colour(x, y).
template <typename F>
Bytes Picture(int Width, int Height, int Components, F Colour) {
  Bytes out;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const Bytes px = Colour(x, y);
      out.insert(out.end(), px.begin(), px.begin() + Components);
    }
  }
  return out;
}

// 16 x 16 in four 8 x 8 quadrants: red, green above; blue, yellow below.
Bytes Quadrants() {
  return WriteJpeg(16, 16, 3, Picture(16, 16, 3, [](int x, int y) -> Bytes {
                     if (y < 8) return x < 8 ? Bytes{255, 0, 0} : Bytes{0, 255, 0};
                     return x < 8 ? Bytes{0, 0, 255} : Bytes{255, 255, 0};
                   }));
}

// Pseudo-random pixels: large scan data, so that cuts land inside it.
Bytes Noise(int Width, int Height) {
  uint32_t seed = 12345;
  return WriteJpeg(Width, Height, 3, Picture(Width, Height, 3, [&](int, int) -> Bytes {
                     seed = seed * 1103515245u + 12345u;
                     return {static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 8),
                             static_cast<uint8_t>(seed >> 24)};
                   }));
}

// A 1024 x 1024 picture of uniform grey 128, arithmetic-coded: what
// `cjpeg -arithmetic -grayscale` (libjpeg-turbo-progs) writes for such a PGM.
// Its scan data is three bytes for 16384 blocks.
const Bytes kGrey1024Arithmetic = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07, 0x07, 0x09,
    0x09, 0x08, 0x0a, 0x0c, 0x14, 0x0d, 0x0c, 0x0b, 0x0b, 0x0c, 0x19, 0x12, 0x13, 0x0f, 0x14, 0x1d, 0x1a, 0x1f,
    0x1e, 0x1d, 0x1a, 0x1c, 0x1c, 0x20, 0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x23, 0x1c, 0x1c, 0x28, 0x37, 0x29,
    0x2c, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1f, 0x27, 0x39, 0x3d, 0x38, 0x32, 0x3c, 0x2e, 0x33, 0x34, 0x32, 0xff,
    0xc9, 0x00, 0x0b, 0x08, 0x04, 0x00, 0x04, 0x00, 0x01, 0x01, 0x11, 0x00, 0xff, 0xcc, 0x00, 0x06, 0x00, 0x10,
    0x10, 0x05, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x1e, 0xb7, 0x80, 0xff, 0xd9};

// 16 x 16 in four 8 x 8 quadrants of pure inks, CMYK top row first: cyan,
// magenta above; yellow, half black below. Inverted stores 255 - ink, as
// Adobe's programs do.
Bytes InkQuadrants(bool Inverted) {
  return Picture(16, 16, 4, [&](int x, int y) -> Bytes {
    Bytes ink = y < 8 ? (x < 8 ? Bytes{255, 0, 0, 0} : Bytes{0, 255, 0, 0})
                      : (x < 8 ? Bytes{0, 0, 255, 0} : Bytes{0, 0, 0, 128});
    if (Inverted) {
      for (uint8_t& v : ink) v = static_cast<uint8_t>(255 - v);
    }
    return ink;
  });
}

// Sets libjpeg's memory limit (JPEGMEM, in thousands of bytes) for the life
// of the object.
class TScopedJpegMemoryLimit {
 public:
  explicit TScopedJpegMemoryLimit(const std::string& Thousands) { setenv("JPEGMEM", Thousands.c_str(), 1); }
  ~TScopedJpegMemoryLimit() { unsetenv("JPEGMEM"); }
  TScopedJpegMemoryLimit(const TScopedJpegMemoryLimit&) = delete;
  TScopedJpegMemoryLimit& operator=(const TScopedJpegMemoryLimit&) = delete;
};

Bytes WithSides(Bytes Jpeg, uint16_t Width, uint16_t Height) {
  const size_t sof = texturetest::FrameMarker(Jpeg);
  Jpeg[sof + 5] = static_cast<uint8_t>(Height >> 8);
  Jpeg[sof + 6] = static_cast<uint8_t>(Height);
  Jpeg[sof + 7] = static_cast<uint8_t>(Width >> 8);
  Jpeg[sof + 8] = static_cast<uint8_t>(Width);
  return Jpeg;
}

// Offset just after the start-of-scan segment: where the scan data begins.
size_t ScanData(const Bytes& Jpeg) {
  for (size_t i = 0; i + 3 < Jpeg.size(); ++i) {
    if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA) return i + 2 + (Jpeg[i + 2] << 8 | Jpeg[i + 3]);
  }
  ADD_FAILURE() << "no start-of-scan marker";
  return Jpeg.size();
}

const texturetest::TReaderUnderTest kJpeg = {TextureFromJPEG, "photo.jpg", "photo", "JPEG"};

class JpegReader : public texturetest::TTextureTest {
 protected:
  bool LoadFile(const Bytes& Data) { return Load(kJpeg, Data, false); }
  bool LoadResource(const Bytes& Data) { return Load(kJpeg, Data, true); }
  // One GL_RGBA upload of exactly what libjpeg decodes, bottom row first.
  void ExpectUploadedAsLibjpegDecodes(const Bytes& Jpeg, int Width, int Height) {
    if (!ExpectOneUpload(Width, Height, GL_RGBA)) return;
    EXPECT_EQ(LastUpload().InternalFormat, GL_RGBA);
    EXPECT_EQ(LastUpload().Pixels, ReferenceRgbaBottomUp(Jpeg));
  }
  // Element (Row, Column) of the upload, row 0 being the picture's bottom row.
  static void ExpectNear(int Row, int Column, const Bytes& Rgb) {
    SCOPED_TRACE(testing::Message() << "row " << Row << " column " << Column);
    const glrecord::TUpload& upload = LastUpload();
    const uint8_t* px = &upload.Pixels[(static_cast<size_t>(Row) * upload.Width + Column) * 4];
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(px[c] - Rgb[c]), kTolerance) << "channel " << c;
    EXPECT_EQ(px[3], 255);
  }
};

// --- Success paths ---------------------------------------------------------

TEST_F(JpegReader, ColourPictureIsUploadedBottomRowFirstWithAlpha255) {
  const Bytes jpeg = Quadrants();
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 16, 16);
  EXPECT_EQ(glrecord::Calls().back(), "gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE)");
  for (int row : {0, 3, 7}) {
    ExpectNear(row, 0, {0, 0, 255});     // bottom left: blue
    ExpectNear(row, 15, {255, 255, 0});  // bottom right: yellow
  }
  for (int row : {8, 12, 15}) {
    ExpectNear(row, 2, {255, 0, 0});  // top left: red
    ExpectNear(row, 9, {0, 255, 0});  // top right: green
  }
}

TEST_F(JpegReader, GreyScalePictureGivesEqualRedGreenAndBlue) {
  const Bytes jpeg = WriteJpeg(8, 16, 1, Picture(8, 16, 1, [](int, int y) -> Bytes { return {y < 8 ? uint8_t{50} : uint8_t{200}}; }));
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 8, 16);
  const Bytes& pixels = LastUpload().Pixels;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i], pixels[i + 1]);
    EXPECT_EQ(pixels[i], pixels[i + 2]);
  }
  ExpectNear(0, 0, {200, 200, 200});  // the bottom half was written at 200
  ExpectNear(15, 7, {50, 50, 50});
}

TEST_F(JpegReader, TwoByOneGivesLeftThenRightPixel) {
  const Bytes jpeg = WriteJpeg(2, 1, 3, {200, 30, 40, 20, 60, 220});
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 2, 1);
  const Bytes& px = LastUpload().Pixels;
  ASSERT_EQ(px.size(), 8u);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 255);
  EXPECT_GT(px[0], px[4]);  // left is the red one
  EXPECT_GT(px[6], px[2]);  // right is the blue one
}

TEST_F(JpegReader, OneByTwoGivesBottomPixelFirst) {
  const Bytes jpeg = WriteJpeg(1, 2, 3, {250, 10, 10, 10, 10, 250});  // red above blue
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 1, 2);
  const Bytes& px = LastUpload().Pixels;
  EXPECT_GT(px[2], px[0]);  // element 0: the bottom, blue pixel
  EXPECT_GT(px[4], px[6]);  // element 1: the top, red pixel
}

TEST_F(JpegReader, SidesThatAreNotPowersOfTwoStayRgbaWithAlpha255) {
  const Bytes jpeg = WriteJpeg(5, 3, 3, Picture(5, 3, 3, [](int x, int y) -> Bytes {
                                 return {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(70 * y), 128};
                               }));
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 5, 3);
  for (size_t i = 3; i < LastUpload().Pixels.size(); i += 4) EXPECT_EQ(LastUpload().Pixels[i], 255);
}

TEST_F(JpegReader, ProgressivePictureDecodesInFull) {
  const Bytes jpeg = WriteJpeg(16, 16, 3, Picture(16, 16, 3, [](int x, int y) -> Bytes {
                                 return {static_cast<uint8_t>(16 * x), static_cast<uint8_t>(16 * y), 77};
                               }),
                               true);
  EXPECT_TRUE(LoadFile(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 16, 16);
}

TEST_F(JpegReader, MissingEndOfImageMarkerAloneIsNoFailure) {
  const Bytes jpeg = Noise(16, 16);
  ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  EXPECT_TRUE(LoadFile(texturetest::Prefix(jpeg, jpeg.size() - 2)));
  ExpectUploadedAsLibjpegDecodes(jpeg, 16, 16);
}

TEST_F(JpegReader, ResourceModeDecodesTheResource) {
  const Bytes jpeg = Quadrants();
  EXPECT_TRUE(LoadResource(jpeg));
  ExpectUploadedAsLibjpegDecodes(jpeg, 16, 16);
}

TEST_F(JpegReader, ArithmeticCodedGreyDecodesAtItsFullSize) {
  // 1048576 pixels from 125 bytes: more than Huffman-coded data could carry.
  EXPECT_TRUE(LoadFile(kGrey1024Arithmetic));
  if (!ExpectOneUpload(1024, 1024, GL_RGBA)) return;
  const Bytes& pixels = LastUpload().Pixels;
  size_t off = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    off += pixels[i] != 128 || pixels[i + 1] != 128 || pixels[i + 2] != 128 || pixels[i + 3] != 255;
  }
  EXPECT_EQ(off, 0u);
}

TEST_F(JpegReader, ArithmeticCodedPicturesDecodeAsLibjpegDecodesThem) {
  const Bytes noise = Picture(24, 16, 3, [](int x, int y) -> Bytes {
    return {static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * y * 5), static_cast<uint8_t>(255 - 9 * y)};
  });
  for (const bool progressive : {false, true}) {
    for (const int components : {1, 3}) {
      SCOPED_TRACE(testing::Message() << (progressive ? "progressive" : "sequential") << ", " << components);
      glrecord::Reset();
      Bytes pixels;
      for (size_t i = 0; i < noise.size(); i += 3) pixels.insert(pixels.end(), &noise[i], &noise[i] + components);
      const Bytes jpeg = WriteJpeg({24, 16, components, pixels, progressive, true});
      const size_t sof = texturetest::FrameMarker(jpeg);
      ASSERT_EQ(jpeg[sof + 1], progressive ? 0xCA : 0xC9);  // arithmetic coding
      EXPECT_TRUE(LoadFile(jpeg));
      ExpectUploadedAsLibjpegDecodes(jpeg, 24, 16);
    }
  }
}

// Pure inks from each CMYK kind, to within a small tolerance: cyan, magenta,
// yellow and half black.
TEST_F(JpegReader, CmykAndYcckPicturesAreTurnedIntoRedGreenAndBlue) {
  struct TRow {
    const char* Name;
    texturetest::TJpegSpec Spec;
  };
  const TRow rows[] = {
      {"Adobe's inverted CMYK", {16, 16, 4, InkQuadrants(true)}},
      {"Adobe's inverted YCCK", {16, 16, 4, InkQuadrants(true), false, false, true}},
      {"progressive inverted CMYK", {16, 16, 4, InkQuadrants(true), true}},
      {"plain CMYK without Adobe's segment", {16, 16, 4, InkQuadrants(false), false, false, false, false}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    glrecord::Reset();
    EXPECT_TRUE(LoadFile(WriteJpeg(row.Spec)));
    if (!ExpectOneUpload(16, 16, GL_RGBA)) continue;
    for (int r : {0, 7}) {
      ExpectNear(r, 0, {255, 255, 0});     // bottom left: yellow
      ExpectNear(r, 15, {127, 127, 127});  // bottom right: half black
    }
    for (int r : {8, 15}) {
      ExpectNear(r, 0, {0, 255, 255});  // top left: cyan
      ExpectNear(r, 15, {255, 0, 255});  // top right: magenta
    }
  }
}

// --- How large a picture may be ----------------------------------------------

// Huffman-coded data needs a byte for every 8192 pixels: a header that claims
// just that many is believed (and its data then fails to decode), one more
// row of pixels is refused before anything is allocated.
TEST_F(JpegReader, HuffmanCodedPicturesAreBoundByTheirData) {
  const Bytes jpeg = Noise(16, 16);
  const uint16_t rows = static_cast<uint16_t>(jpeg.size());
  for (const bool fromResource : {false, true}) {
    SCOPED_TRACE(fromResource ? "resource" : "file");
    Messages.Messages.clear();
    EXPECT_THROW(fromResource ? LoadResource(WithSides(jpeg, 8192, rows)) : LoadFile(WithSides(jpeg, 8192, rows)),
                 ETextureError);
    EXPECT_TRUE(Messages.Messages.empty());

    allocationprobe::Reset();
    EXPECT_FALSE(fromResource ? LoadResource(WithSides(jpeg, 8193, rows)) : LoadFile(WithSides(jpeg, 8193, rows)));
    EXPECT_EQ(Messages.Messages.size(), 1u);
    EXPECT_EQ(Messages.Messages.back().Caption, "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20);
  }
  EXPECT_EQ(Id, kUntouched);
}

// With libjpeg's memory limit set (JPEGMEM), the RGBA picture must fit in it:
// 1024 x 1024 x 4 = 4194304 bytes.
TEST_F(JpegReader, LibjpegsMemoryLimitBoundsThePicture) {
  {
    TScopedJpegMemoryLimit limit("4195");  // 4195000 bytes
    EXPECT_TRUE(LoadFile(kGrey1024Arithmetic));
    ExpectOneUpload(1024, 1024, GL_RGBA);
  }
  {
    TScopedJpegMemoryLimit limit("4194");  // 4194000 bytes
    allocationprobe::Reset();
    EXPECT_FALSE(LoadFile(kGrey1024Arithmetic));
    ExpectOnlyMessage("Couldn't load JPG - \"photo.jpg\"", "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20);
  }
}

// Arithmetic-coded data has no floor of bytes per pixel, so only the bound
// on RGBA pixels stands between a tiny header and the allocation: below
// 2^31 bytes, which GLU's mipmap builder can index. 23171 x 23171 x 4 is just
// past it, what a 206-byte file claimed that made GLU read out of bounds.
TEST_F(JpegReader, ArithmeticCodedPicturesAreBoundByWhatTheUploadCanTake) {
  allocationprobe::Reset();
  EXPECT_FALSE(LoadFile(WithSides(kGrey1024Arithmetic, 23171, 23171)));
  ExpectOnlyMessage("Couldn't load JPG - \"photo.jpg\"", "BMP Unit");
  EXPECT_LT(allocationprobe::Largest(), 1u << 20);
  EXPECT_EQ(Id, kUntouched);
}

// --- Failures ----------------------------------------------------------------

struct TLoadFailure {
  const char* Name;
  Bytes Data;
};

std::vector<TLoadFailure> LoadFailureRows() {
  const Bytes good = Quadrants();
  const std::string text = "This is a text file, not a picture.\n";
  const Bytes twoComponents = WriteJpeg({8, 8, 2, Bytes(8 * 8 * 2, 100)});
  return {
      {"empty", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"start-of-image marker only", {0xFF, 0xD8}},
      {"cut before the frame header", texturetest::Prefix(good, texturetest::FrameMarker(good))},
      {"cut inside the scan header", texturetest::Prefix(good, ScanData(good) - 3)},
      {"two components: a colour space libjpeg does not know", twoComponents},
      {"zero width", WithSides(good, 0, 16)},
      {"more pixels than the data could carry", WithSides(good, 30000, 30000)},
      {"more than 4 GiB of RGBA", WithSides(good, 65500, 65500)},
      {"2 GiB of RGBA", WithSides(good, 23171, 23171)},
  };
}

TEST_F(JpegReader, FileLoadFailuresHaveTheLoadMessage) {
  for (const TLoadFailure& row : LoadFailureRows()) {
    SCOPED_TRACE(row.Name);
    Messages.Messages.clear();
    allocationprobe::Reset();
    EXPECT_FALSE(LoadFile(row.Data));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage("Couldn't load JPG - \"photo.jpg\"", "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20) << "allocated for pixels the data cannot carry";
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(JpegReader, MissingFileHasTheLoadMessage) {
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromJPEG("maps\\nowhere.jpg", id, false));
  EXPECT_EQ(id, kUntouched);
  ExpectOnlyMessage("Couldn't load JPG - \"maps\\nowhere.jpg\"", "BMP Unit");
}

TEST_F(JpegReader, ResourceLoadFailuresHaveTheResourceLoadMessage) {
  for (const TLoadFailure& row : LoadFailureRows()) {
    SCOPED_TRACE(row.Name);
    Messages.Messages.clear();
    EXPECT_FALSE(LoadResource(row.Data));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage("Couldn't load JPG Resource - \"photo.jpg\"", "BMP Unit");
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(JpegReader, MissingResourceHasItsOwnCaption) {
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromJPEG("nowhere.jpg", id, true));
  EXPECT_EQ(id, kUntouched);
  ExpectOnlyMessage("File not found in resource - nowhere.jpg", "JPG Texture");
}

TEST_F(JpegReader, DataEndingInsideTheScanRaisesWithTheName) {
  const Bytes jpeg = Noise(32, 32);
  const size_t scan = ScanData(jpeg);
  for (const size_t cut : {scan, scan + 1, (scan + jpeg.size()) / 2, jpeg.size() - 40}) {
    SCOPED_TRACE(cut);
    for (const bool fromResource : {false, true}) {
      Messages.Messages.clear();
      const Bytes prefix = texturetest::Prefix(jpeg, cut);
      try {
        fromResource ? LoadResource(prefix) : LoadFile(prefix);
        ADD_FAILURE() << "no ETextureError";
      } catch (const ETextureError& error) {
        EXPECT_EQ(error.FileName(), "photo.jpg");
        EXPECT_NE(error.Reason().find("Corrupt JPEG data"), std::string::npos) << error.Reason();
      }
      EXPECT_EQ(Id, kUntouched);
      EXPECT_TRUE(Messages.Messages.empty());
      EXPECT_EQ(Files.OpenCount(), 0);
    }
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(JpegReader, TheRaiseLeavesTextureFromFile) {
  const Bytes jpeg = Noise(16, 16);
  Files.Add("cut.JPG", texturetest::Prefix(jpeg, ScanData(jpeg) + 10));
  uint32_t id = kUntouched;
  EXPECT_THROW(TextureFromFile("cut.JPG", id, false), ETextureError);
  EXPECT_EQ(id, kUntouched);
}

TEST_F(JpegReader, EveryPrefixOfAPictureEndsCleanly) {
  const Bytes jpeg = Noise(16, 16);
  const size_t scan = ScanData(jpeg);
  for (size_t length = 0; length <= jpeg.size(); ++length) {
    SCOPED_TRACE(length);
    for (const bool fromResource : {false, true}) {
      Messages.Messages.clear();
      glrecord::Reset();
      const Bytes prefix = texturetest::Prefix(jpeg, length);
      bool made = false;
      bool raised = false;
      try {
        made = fromResource ? LoadResource(prefix) : LoadFile(prefix);
      } catch (const ETextureError&) {
        raised = true;
      }
      // Before the scan data: a header failure, with its box. Inside it: raised.
      EXPECT_EQ(Messages.Messages.size(), length < scan ? 1u : 0u);
      if (length >= jpeg.size() - 2) {
        EXPECT_TRUE(made);
      }
      EXPECT_TRUE(made || raised || !Messages.Messages.empty());
      EXPECT_EQ(Id, made ? 1u : kUntouched);
      EXPECT_EQ(Files.OpenCount(), 0);
    }
  }
}

}  // namespace
