// TextureFromFile: which reader the last four characters pick, in file and
// in resource mode. With no files at all, each reader's file-missing message
// tells which one was reached.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "AllocationProbe.h"
#include "FileAccess.h"
#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using texturetest::Bytes;
using texturetest::TScopedResource;

// Reader a name should reach; None means no reader is reached at all. The order matters:
// ResourceModeReachesEachReader indexes its captions by this value, so None must stay 0, then Bmp,
// Jpeg, Tga.
enum class TReader { None, Bmp, Jpeg, Tga };

struct TRoute {
  const char* Name;
  TReader Reader;
};

// The message of each reader for a missing file of that name.
std::vector<TMessage> MissingFileMessages(TReader Reader, const std::string& Name) {
  // None yields an empty list, so a route that reaches no reader is expected to show no message at
  // all.
  switch (Reader) {
    case TReader::Bmp: return {{"Error opening " + Name, "BMP Unit"}};
    case TReader::Jpeg: return {{"Couldn't load JPG - \"" + Name + "\"", "BMP Unit"}};
    case TReader::Tga: return {{"File not found  - " + Name, "TGA Texture"}};
    case TReader::None: break;
  }
  return {};
}

class Routing : public texturetest::TTextureTest {};

// Only the last four characters count, in any case: "a.tga.bmp" goes to the BMP reader,
// "a.bmp.tga" to TGA. "photo.jpeg" ends in "jpeg" and "wood.bmp " ends in "bmp ", so neither
// matches. "bmp" and "" are shorter than four characters and match nothing.
TEST_F(Routing, LastFourCharactersInAnyCasePickTheReader) {
  const TRoute routes[] = {
      {"wood.bmp", TReader::Bmp},       {"WOOD.Bmp", TReader::Bmp},      {"maps\\wood.BMP", TReader::Bmp},
      {"a.tga.bmp", TReader::Bmp},      {".bmp", TReader::Bmp},          {"photo.JPG", TReader::Jpeg},
      {"photo.jpg", TReader::Jpeg},     {"x.jPg", TReader::Jpeg},        {"rock.tga", TReader::Tga},
      {".TgA", TReader::Tga},           {"a.bmp.tga", TReader::Tga},     {"photo.jpeg", TReader::None},
      {"photo.JPEG", TReader::None},    {"photo.png", TReader::None},    {"wood", TReader::None},
      {"bmp", TReader::None},           {"BMP", TReader::None},          {".bm", TReader::None},
      {"", TReader::None},              {"wood.bmp ", TReader::None},    {"wood_bmp", TReader::None},
      {"wood.bmp.", TReader::None},     {"tga", TReader::None},          {"jpg", TReader::None},
  };
  for (const TRoute& route : routes) {
    SCOPED_TRACE(route.Name);
    // Cleared on each pass so each route is compared only with its own messages.
    Messages.Messages.clear();
    // The sentinel shows that a failed load leaves the caller's id unwritten.
    uint32_t id = kUntouched;
    EXPECT_FALSE(TextureFromFile(route.Name, id, false));
    EXPECT_EQ(id, kUntouched);
    EXPECT_EQ(Messages.Messages, MissingFileMessages(route.Reader, route.Name));
  }
  // Checked once after the loop: no route, matched or not, made any GL call.
  EXPECT_TRUE(glrecord::Calls().empty());
}

// Both files exist and hold a valid bitmap, yet no message appears. This shows the unmatched
// extensions stop before any open, in file mode and in resource mode alike.
TEST_F(Routing, OtherExtensionsNeverOpenTheFile) {
  Files.Add("photo.png", texturetest::Bmp24(1, {{1, 2, 3}}));
  Files.Add("photo.jpeg", texturetest::Bmp24(1, {{1, 2, 3}}));
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromFile("photo.png", id, false));
  EXPECT_FALSE(TextureFromFile("photo.jpeg", id, true));
  EXPECT_EQ(id, kUntouched);
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(glrecord::Calls().empty());
}

// In "maps.old\\wood.bmp" the first dot is inside the folder name, so the resource is named "maps"
// with type "BMP". For ".bmp" the name is empty. Ids 1 and 2 come from the recorder handing out
// texture names in order.
TEST_F(Routing, ResourceModeNamesTheResourceByTheTextBeforeTheFirstDot) {
  const Bytes bitmap = texturetest::Bmp24(1, {{30, 20, 10}});
  TScopedResource maps("maps", "BMP", bitmap);
  uint32_t id = kUntouched;
  EXPECT_TRUE(TextureFromFile("maps.old\\wood.bmp", id, true));
  EXPECT_EQ(id, 1u);
  TScopedResource empty("", "BMP", bitmap);
  EXPECT_TRUE(TextureFromFile(".bmp", id, true));
  EXPECT_EQ(id, 2u);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(Routing, ResourceModeReachesEachReader) {
  const TRoute routes[] = {{"missing.bmp", TReader::Bmp}, {"missing.JPG", TReader::Jpeg}, {"missing.tga", TReader::Tga}};
  // Indexed by TReader, so entry 0 (None) is never used. In resource mode the BMP reader's caption
  // is "BMP Texture", not the "BMP Unit" it shows for missing files.
  const char* captions[] = {"", "BMP Texture", "JPG Texture", "TGA Texture"};
  for (const TRoute& route : routes) {
    SCOPED_TRACE(route.Name);
    Messages.Messages.clear();
    uint32_t id = kUntouched;
    EXPECT_FALSE(TextureFromFile(route.Name, id, true));
    EXPECT_EQ(id, kUntouched);
    EXPECT_EQ(Messages.Messages, (std::vector<TMessage>{{std::string("File not found in resource - ") + route.Name,
                                                          captions[static_cast<int>(route.Reader)]}}));
  }
}

TEST_F(Routing, TwoSuccessfulLoadsGiveTwoNames) {
  Files.Add("a.bmp", texturetest::Bmp24(1, {{1, 2, 3}}));
  Files.Add("b.tga", texturetest::Tga({.Width = 1, .Height = 1, .Data = {1, 2, 3}}));
  uint32_t first = 0;
  uint32_t second = 0;
  EXPECT_TRUE(TextureFromFile("a.bmp", first, false));
  EXPECT_TRUE(TextureFromFile("b.tga", second, false));
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  // Index 7 is the eighth recorded call, so this only holds if the first load plus the second
  // load's calls before its bind come to seven in all.
  EXPECT_EQ(glrecord::Calls()[7], "glBindTexture(GL_TEXTURE_2D, 2)");
  // Zero open files after two loads shows that each reader closes what it opened.
  EXPECT_EQ(Files.OpenCount(), 0);
}

// A map file of 2 GiB (sparse: a header and then a hole) holds more than any
// picture the readers take: it is refused with the reader's message for a
// picture it cannot read, and never read whole into memory.
TEST_F(Routing, MapFilesOfTwoGibibytesAreRefusedUnread) {
  struct TRow {
    const char* Name;
    Bytes Head;
    TMessage Message;
  };
  // The files go in a real temporary folder because the hole needs a real file system, not the
  // in-memory one.
  const std::string folder = ::testing::TempDir() + "sparse-maps/";
  std::filesystem::create_directories(folder);
  // Each TGA is 26754 x 26754 at 24 bits, which needs 26754 * 26754 * 3 = 2,147,329,548 bytes.
  // That fits within the 2^31 - 18 bytes after the header, so the size alone does not give the
  // file away. The JPEG row keeps only the first 200 bytes of a valid 8x8 image.
  const TRow rows[] = {
      {"sparse.tga", texturetest::Tga({.Width = 26754, .Height = 26754}),
       {"Couldn't read file \"" + folder + "sparse.tga\".", "TGA File Error"}},
      {"sparse-rle.tga", texturetest::Tga({.ImageType = 10, .Width = 26754, .Height = 26754}),
       {"Couldn't read file \"" + folder + "sparse-rle.tga\".", "TGA File Error"}},
      {"sparse.jpg", texturetest::Prefix(texturetest::WriteJpeg(8, 8, 3, Bytes(8 * 8 * 3, 90)), 200),
       {"Couldn't load JPG - \"" + folder + "sparse.jpg\"", "BMP Unit"}},
  };
  TDiskFileSystem disk;
  // The previous file system is restored after the loop.
  TFileSystem* previous = SetFileSystem(&disk);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string path = folder + row.Name;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::write(descriptor, row.Head.data(), row.Head.size()), static_cast<ssize_t>(row.Head.size()));
    // Extending the file with ftruncate leaves a hole after the header, so 2 GiB is never written
    // to disk.
    EXPECT_EQ(::ftruncate(descriptor, off_t{1} << 31), 0);
    ::close(descriptor);
    Messages.Messages.clear();
    // Reset here so Largest reflects only this load. Below 1 MiB means the file was never read
    // whole.
    allocationprobe::Reset();
    uint32_t id = kUntouched;
    EXPECT_FALSE(TextureFromFile(path, id, false));
    EXPECT_EQ(id, kUntouched);
    EXPECT_LT(allocationprobe::Largest(), size_t{1} << 20);
    EXPECT_EQ(Messages.Messages, (std::vector<TMessage>{row.Message}));
    std::filesystem::remove(path);
  }
  SetFileSystem(previous);
  EXPECT_TRUE(glrecord::Uploads().empty());
}

}  // namespace
