// The PNG writer of render3ds: rows that come bottom-up from OpenGL are
// written top-down, and a failed write says why and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/resource.h>  // Required for: setrlimit()
#include <unistd.h>        // Required for: access()

#include <csignal>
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

// Files may grow to Bytes only while it lives; a write past that fails
// (EFBIG) instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &Previous);
    PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Previous;
    limit.rlim_cur = Bytes;
    Set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Previous);
    std::signal(SIGXFSZ, PreviousHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool Set = false;

 private:
  rlimit Previous{};
  void (*PreviousHandler)(int) = SIG_DFL;
};

TEST_F(PngFile, AWriteThatFailsAfterTheFileIsMadeLeavesNoFile) {
  // 64 x 64 pixels of noise need far more than the 100 bytes allowed: the
  // file is created and its first bytes written before the write fails.
  std::vector<uint8_t> noise(64 * 64 * 3);
  uint32_t state = 12345;
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  const std::string path = Folder + "/cut.png";
  std::string error;
  {
    TFileSizeLimit limit(100);
    ASSERT_TRUE(limit.Set);
    EXPECT_FALSE(WritePngFromBottomUp(path, 64, 64, noise.data(), error));
  }
  EXPECT_FALSE(error.empty());
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "a cut picture was left behind";
  // The same picture without the limit is written whole.
  error.clear();
  EXPECT_TRUE(WritePngFromBottomUp(path, 64, 64, noise.data(), error)) << error;
}

TEST_F(PngFile, FailuresSayWhyAndLeaveNothing) {
  const std::vector<uint8_t> pixel = {1, 2, 3};
  std::string error;
  const std::string inMissingFolder = Folder + "/none/picture.png";
  EXPECT_FALSE(WritePngFromBottomUp(inMissingFolder, 1, 1, pixel.data(), error));
  EXPECT_FALSE(error.empty());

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
