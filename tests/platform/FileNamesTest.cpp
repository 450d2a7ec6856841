// File names as Windows-made 3DS files write them, resolved on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>  // Required for: mkfifo()
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileAccess.h"

namespace {

namespace fs = std::filesystem;

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart; anything left by an earlier run is removed
    // first.
    Root = fs::temp_directory_path() / ("v3ds_names_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "Maps");
    Write(Root / "CWALL02.jpg", "jpg");
    Write(Root / "Maps" / "Wood.BMP", "bmp");
    Write(Root / "twin.tga", "a");
    // Two names that differ only in case: each exact name finds its own file, any other casing has
    // two candidates and resolves to nothing.
    Write(Root / "TWIN.tga", "b");
    // On Linux a backslash is an ordinary character in a file name.
    Write(Root / "back\\slash.3ds", "own");
    // A named pipe: opening it to read would block until some writer appeared.
    ASSERT_EQ(::mkfifo((Root / "pipe.bmp").c_str(), 0600), 0);
    Previous = fs::current_path();
    // Relative names in the tests resolve inside Root; TearDown goes back before deleting it.
    fs::current_path(Root);
  }
  void TearDown() override {
    fs::current_path(Previous);
    fs::remove_all(Root);
  }
  static void Write(const fs::path& Path, const std::string& Text) { std::ofstream(Path) << Text; }
  // At most 15 bytes into a zeroed 16-byte buffer, so the text always ends in a terminator.
  static std::string Contents(const std::string& Name) {
    TFile file = TFile::Open(Name);
    if (!file.IsOpen()) return "<missing>";
    char text[16] = {};
    file.Read(text, 15);
    return text;
  }
  fs::path Root;
  fs::path Previous;
};

TEST_F(FileNames, ResolvesCaseAndBackslashes) {
  struct Row {
    const char* name;
    const char* contents;
  };
  // Case is ignored in every path component, backslashes count as separators, and a directory or
  // an empty name opens nothing.
  const Row rows[] = {
      {"CWALL02.jpg", "jpg"},          {"CWALL02.JPG", "jpg"},      {"cwall02.Jpg", "jpg"},
      {"maps\\wood.bmp", "bmp"},       {"MAPS/WOOD.BMP", "bmp"},    {".\\Maps\\Wood.BMP", "bmp"},
      {"twin.tga", "a"},               {"TWIN.tga", "b"},           {"Twin.tga", "<missing>"},
      {"nothing.bmp", "<missing>"},    {"maps\\nothing.bmp", "<missing>"}, {"", "<missing>"},
      {"Maps", "<missing>"},
      // A backslash in a file's own name on Linux: the file as named.
      {"back\\slash.3ds", "own"},
      // A FIFO is no file to read: it is not waited on (this would hang).
      {"pipe.bmp", "<missing>"},           {"PIPE.BMP", "<missing>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Contents(row.name), row.contents);
  }
}

TEST_F(FileNames, ExistsFollowsTheSameRules) {
  TDiskFileSystem disk;
  EXPECT_TRUE(disk.Exists("cwall02.jpg"));
  EXPECT_TRUE(disk.Exists("maps\\WOOD.bmp"));
  EXPECT_FALSE(disk.Exists("twin.TGA"));
  EXPECT_FALSE(disk.Exists("Maps"));
  EXPECT_FALSE(disk.Exists("pipe.bmp"));
  EXPECT_TRUE(disk.Exists("back\\slash.3ds"));
}

TEST_F(FileNames, DevicesAreNoFilesToRead) {
  TDiskFileSystem disk;
  // Device files are refused like the FIFO: reading /dev/zero would never end.
  EXPECT_EQ(disk.Open("/dev/zero"), nullptr);
  EXPECT_FALSE(disk.Exists("/dev/null"));
}

}  // namespace
