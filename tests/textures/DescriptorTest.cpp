// Every reader, on real files, gives back every file descriptor it opened:
// on success, on each reported failure and when it raises.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using namespace texturetest;
namespace fs = std::filesystem;

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class Descriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    glrecord::Reset();
    Folder = fs::temp_directory_path() / ("v3ds_fd_" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    Previous = fs::current_path();
    fs::current_path(Folder);
  }
  void TearDown() override {
    fs::current_path(Previous);
    fs::remove_all(Folder);
  }
  fs::path Folder, Previous;
  TMessageRecorder Messages;
};

TEST_F(Descriptors, ReadersCloseTheirFilesOnEveryPath) {
  // Noise, so that the scan data is long enough to be cut inside.
  Bytes noise(32 * 32 * 3);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  const Bytes jpeg = WriteJpeg(32, 32, 3, noise);
  struct Row {
    const char* name;
    Bytes bytes;
    bool loads;
    bool raises;
  };
  const Row rows[] = {
      {"good.bmp", Bmp24(1, {{1, 2, 3}}), true, false},
      {"short.bmp", Bytes(10, 0), false, false},
      {"palette.bmp", Bmp({.Width = 2, .Height = 2, .ClrUsed = 100}), false, false},
      {"pixels.bmp", Bmp({.Width = 2, .Height = 2, .SizeImage = 16}), false, false},
      {"good.tga", Tga({.Width = 1, .Height = 1, .Data = {1, 2, 3}}), true, false},
      {"type.tga", Tga({.ImageType = 3, .Width = 1, .Height = 1}), false, false},
      {"short.tga", Tga({.Width = 4, .Height = 4}), false, false},
      {"rle.tga", Tga({.ImageType = 10, .Width = 4, .Height = 4, .Data = {0x83}}), false, false},
      {"tiny.tga", Bytes(5, 0), false, true},
      {"good.jpg", jpeg, true, false},
      {"text.jpg", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, false, false},
      {"cut.jpg", Prefix(jpeg, jpeg.size() - 200), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(row.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(row.bytes.data()), static_cast<std::streamsize>(row.bytes.size()));
    const size_t before = OpenDescriptors();
    uint32_t id = 0;
    bool loaded = false, raised = false;
    try {
      loaded = TextureFromFile(row.name, id, false);
    } catch (const ETextureError&) {
      raised = true;
    }
    EXPECT_EQ(loaded, row.loads);
    EXPECT_EQ(raised, row.raises);
    EXPECT_EQ(OpenDescriptors(), before);
  }
  // Every failure that was not raised was reported.
  EXPECT_EQ(Messages.Messages.size(), 7u);
}

}  // namespace
