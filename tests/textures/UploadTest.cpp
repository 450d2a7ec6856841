// UploadTexture's GL and GLU calls in order, and the two channel-order helpers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using texturetest::Bytes;

std::vector<std::string> UploadCalls(const std::string& Name, const std::string& Build) {
  return {"glGenTextures(1)",
          "glBindTexture(GL_TEXTURE_2D, " + Name + ")",
          "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)",
          "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
          "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
          Build};
}

class Upload : public ::testing::Test {
 protected:
  void SetUp() override { glrecord::Reset(); }
};

TEST_F(Upload, RgbaBuildsFourChannelMipmaps) {
  const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(UploadTexture(2, 1, GL_RGBA, pixels.data()), 1u);
  EXPECT_EQ(glrecord::Calls(),
            UploadCalls("1", "gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE)"));
  ASSERT_EQ(glrecord::Uploads().size(), 1u);
  EXPECT_EQ(glrecord::Uploads()[0].InternalFormat, GL_RGBA);
  EXPECT_EQ(glrecord::Uploads()[0].Pixels, pixels);
}

TEST_F(Upload, RgbBuildsThreeComponentMipmaps) {
  const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(UploadTexture(4, 1, GL_RGB, pixels.data()), 1u);
  EXPECT_EQ(glrecord::Calls(), UploadCalls("1", "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 4, 1, GL_RGB, GL_UNSIGNED_BYTE)"));
  EXPECT_EQ(glrecord::Uploads()[0].InternalFormat, 3);
  EXPECT_EQ(glrecord::Uploads()[0].Pixels, pixels);
}

TEST_F(Upload, AnyOtherFormatIsTakenAsRgb) {
  const Bytes pixels(3, 0);
  UploadTexture(1, 1, 0x1909 /* GL_LUMINANCE */, pixels.data());
  EXPECT_EQ(glrecord::Calls().back(), "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 1, 1, GL_RGB, GL_UNSIGNED_BYTE)");
}

TEST_F(Upload, TwoUploadsMakeTwoNamesAndTheSecondStaysBound) {
  const Bytes pixels(4, 0);
  const uint32_t first = UploadTexture(1, 1, GL_RGBA, pixels.data());
  const uint32_t second = UploadTexture(1, 1, GL_RGBA, pixels.data());
  EXPECT_NE(first, second);
  int lastBind = -1;
  for (size_t i = 0; i < glrecord::Calls().size(); ++i) {
    if (glrecord::Calls()[i].rfind("glBindTexture", 0) == 0) lastBind = static_cast<int>(i);
  }
  ASSERT_GE(lastBind, 0);
  EXPECT_EQ(glrecord::Calls()[static_cast<size_t>(lastBind)], "glBindTexture(GL_TEXTURE_2D, " + std::to_string(second) + ")");
}

TEST_F(Upload, ZeroSidesStillMakeAName) {
  EXPECT_EQ(UploadTexture(0, 0, GL_RGB, nullptr), 1u);
  EXPECT_EQ(glrecord::Calls().size(), 6u);
  EXPECT_TRUE(glrecord::Uploads()[0].Pixels.empty());
}

// GLU's mipmap builder reads outside a picture of 2^31 bytes or more; such a
// picture gets its name and state but is never handed to GLU (the pointer is
// never read, so none is needed).
TEST_F(Upload, PicturesGluCannotIndexAreNotHandedToIt) {
  EXPECT_EQ(UploadTexture(23171, 23171, GL_RGBA, nullptr), 1u);
  std::vector<std::string> withoutBuild = UploadCalls("1", "");
  withoutBuild.pop_back();
  EXPECT_EQ(glrecord::Calls(), withoutBuild);
  glrecord::Reset();
  const Bytes pixel(4, 0);
  UploadTexture(1, 1, GL_RGBA, pixel.data());
  EXPECT_EQ(glrecord::Calls().back(), "gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE)");
}

TEST_F(Upload, TightRgbRowsAreBuiltWithAlignmentOneAndFourIsPutBack) {
  // 3 x 2 pixels, rows of 9 bytes back to back: 18 bytes in all.
  Bytes pixels(18);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  UploadTexture(3, 2, GL_RGB, pixels.data(), 1);
  std::vector<std::string> expected = UploadCalls("1", "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)");
  expected.push_back("gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 3, 2, GL_RGB, GL_UNSIGNED_BYTE)");
  expected.push_back("glPixelStorei(GL_UNPACK_ALIGNMENT, 4)");
  EXPECT_EQ(glrecord::Calls(), expected);
  EXPECT_EQ(glrecord::Uploads()[0].UnpackAlignment, 1);
  EXPECT_EQ(glrecord::Uploads()[0].Pixels, pixels);
}

TEST_F(Upload, EachAlignmentOpenGLTakesIsSetWhereItMovesTheRows) {
  struct Row {
    int alignment;
    uint16_t width;  // of GL_RGB rows, two of them
    bool set;        // rows start elsewhere than at alignment 4
  };
  const Row rows[] = {
      {1, 3, true},   // rows of 9 bytes back to back, not at 12
      {2, 2, true},   // rows of 6 bytes at 6, not at 8
      {8, 4, true},   // rows of 12 bytes at 16, not at 12
      {2, 1, false},  // rows of 3 bytes at 4 either way
      {8, 8, false},  // rows of 24 bytes at 24 either way
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.alignment) + " with rows of " + std::to_string(row.width) + " pixels");
    glrecord::Reset();
    const size_t stride = (row.width * 3u + row.alignment - 1) / row.alignment * row.alignment;
    Bytes pixels(stride + row.width * 3u);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
    UploadTexture(row.width, 2, GL_RGB, pixels.data(), row.alignment);
    const std::string build =
        "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, " + std::to_string(row.width) + ", 2, GL_RGB, GL_UNSIGNED_BYTE)";
    std::vector<std::string> expected = UploadCalls("1", build);
    if (row.set) {
      expected.insert(expected.end() - 1, "glPixelStorei(GL_UNPACK_ALIGNMENT, " + std::to_string(row.alignment) + ")");
      expected.push_back("glPixelStorei(GL_UNPACK_ALIGNMENT, 4)");
    }
    EXPECT_EQ(glrecord::Calls(), expected);
    ASSERT_EQ(glrecord::Uploads().size(), 1u);
    // OpenGL read both rows where they are, and nothing after the last.
    EXPECT_EQ(glrecord::Uploads()[0].Pixels, pixels);
  }
}

TEST_F(Upload, AlignmentIsLeftAloneWhereRowsStartInTheSamePlaces) {
  const Bytes pixels(4 * 3 * 2);
  UploadTexture(4, 2, GL_RGB, pixels.data(), 1);  // 12-byte rows: no padding either way
  UploadTexture(3, 1, GL_RGB, pixels.data(), 1);  // one row: nothing after it
  UploadTexture(3, 2, GL_RGBA, pixels.data(), 1);  // 4-byte pixels
  for (const std::string& call : glrecord::Calls()) EXPECT_EQ(call.find("glPixelStorei"), std::string::npos) << call;
}

TEST_F(Upload, AlignmentsOpenGLWouldRefuseCountAsFour) {
  const Bytes pixels{1, 2, 3, 0, 4, 5, 6};
  UploadTexture(1, 2, GL_RGB, pixels.data(), 0);
  UploadTexture(1, 2, GL_RGB, pixels.data(), 3);
  EXPECT_EQ(glrecord::Calls().size(), 12u);
  EXPECT_EQ(glrecord::Uploads()[1].Pixels, pixels);
}

TEST_F(Upload, PaddedRgbRowsUseTheDefaultAlignment) {
  // 1 x 2 pixels in rows padded to 4: GL reads 4 + 3 bytes.
  const Bytes pixels{1, 2, 3, 0, 4, 5, 6};
  UploadTexture(1, 2, GL_RGB, pixels.data());
  EXPECT_EQ(glrecord::Calls().size(), 6u);
  EXPECT_EQ(glrecord::Uploads()[0].UnpackAlignment, 4);
  EXPECT_EQ(glrecord::Uploads()[0].Pixels, pixels);
}

TEST(SwapRedBlue, ExchangesFirstAndThirdByteOfEachGroup) {
  Bytes pixels{10, 20, 30, 40, 50, 60};
  SwapRedBlue(pixels.data(), 2);
  EXPECT_EQ(pixels, (Bytes{30, 20, 10, 60, 50, 40}));
  SwapRedBlue(pixels.data(), 0);
  EXPECT_EQ(pixels, (Bytes{30, 20, 10, 60, 50, 40}));
  SwapRedBlue(pixels.data(), -3);
  EXPECT_EQ(pixels, (Bytes{30, 20, 10, 60, 50, 40}));
  SwapRedBlue(pixels.data(), 1);
  EXPECT_EQ(pixels, (Bytes{10, 20, 30, 60, 50, 40}));
}

TEST(CopyPixelFromBGR, KeepsAlphaAndTouchesNoMoreThanThePixel) {
  const Bytes four{1, 2, 3, 4};
  Bytes out(4, 99);
  CopyPixelFromBGR(four.data(), out.data(), 4);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 4}));
  const Bytes three{1, 2, 3};
  out.assign(4, 99);
  CopyPixelFromBGR(three.data(), out.data(), 3);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 99}));
}

}  // namespace
