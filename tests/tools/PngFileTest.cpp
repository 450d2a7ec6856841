// The PNG writer of render3ds: rows that come bottom-up from OpenGL are
// written top-down, and a failed write leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <cstdint>
#include <string>
#include <vector>

#include "PngFile.h"
#include "ToolRun.h"

namespace {

class PngFile : public toolrun::TToolTest {};

TEST_F(PngFile, BottomUpRowsAreWrittenTopDown) {
  // Three pixels a row; the bottom row comes first, as glReadPixels gives it.
  const std::vector<uint8_t> bottomUp = {
      1, 2, 3, 4, 5, 6, 7, 8, 9,                 // bottom row
      10, 11, 12, 13, 14, 15, 16, 17, 18,        // middle row
      250, 251, 252, 253, 254, 255, 0, 128, 64,  // top row
  };
  const std::string path = Folder + "/picture.png";
  std::string error;
  ASSERT_TRUE(WritePngFromBottomUp(path, 3, 3, bottomUp.data(), error)) << error;
  TRgbImage image;
  ASSERT_TRUE(ReadPng(path, image, error)) << error;
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 3);
  const std::vector<uint8_t> topDown = {
      250, 251, 252, 253, 254, 255, 0, 128, 64,  //
      10, 11, 12, 13, 14, 15, 16, 17, 18,        //
      1, 2, 3, 4, 5, 6, 7, 8, 9,                 //
  };
  EXPECT_EQ(image.Pixels, topDown);
}

TEST_F(PngFile, FailuresSayWhyAndLeaveNothing) {
  const std::vector<uint8_t> pixel = {1, 2, 3};
  std::string error;
  const std::string inMissingFolder = Folder + "/none/picture.png";
  EXPECT_FALSE(WritePngFromBottomUp(inMissingFolder, 1, 1, pixel.data(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_NE(::access(inMissingFolder.c_str(), F_OK), 0);

  error.clear();
  EXPECT_FALSE(WritePngFromBottomUp(Folder + "/empty.png", 0, 1, pixel.data(), error));
  EXPECT_FALSE(error.empty());

  TRgbImage image;
  error.clear();
  EXPECT_FALSE(ReadPng(Write("not.png", chunkwriter::Raw("BM no picture")), image, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(ReadPng(Folder + "/missing.png", image, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
