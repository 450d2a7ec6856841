// Texture map names resolved across the model's folder and the map folders,
// with and without confinement, on a real folder tree with a link leading out.
#include <gtest/gtest.h>
#include <stdlib.h>  // Required for: mkdtemp()
#include <unistd.h>  // Required for: symlink()

#include <sys/syscall.h>  // Required for: SYS_openat2

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "MapSearch.h"
#include "OpenBeneath.h"
#include "TestSupport.h"
#include "TinyBmp.h"
#include "Unit3DS.h"

namespace {

namespace fs = std::filesystem;
using namespace chunkwriter;

void WriteFile(const fs::path& Path, const Bytes& Data) {
  fs::create_directories(Path.parent_path());
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// root/outside/secret.bmp          a picture nobody named
// root/game/models/ship.3ds        the model; its maps:
// root/game/models/maps/stripes.bmp
// root/game/models/link.bmp     -> ../../outside/secret.bmp
// root/game/textures/WOOD.BMP      a sibling map folder
class MapSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mapsearch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    WriteFile(Root / "outside/secret.bmp", TinyBmp());
    WriteFile(Root / "game/models/maps/stripes.bmp", TinyBmp());
    WriteFile(Root / "game/textures/WOOD.BMP", TinyBmp());
    ASSERT_EQ(::symlink("../../outside/secret.bmp", (Root / "game/models/link.bmp").c_str()), 0);
    Models = (Root / "game/models").string();
    Textures = (Root / "game/textures").string();
    Secret = (Root / "outside/secret.bmp").string();
  }
  void TearDown() override { fs::remove_all(Root); }

  std::string Resolve(const std::string& Name, bool Confine) {
    TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {Textures}, .Confine = Confine}, &Disk);
    return search.Resolve(Name);
  }
  // Canonical form of a resolved path, so tests compare files, not spellings.
  static std::string Real(const std::string& Path) {
    return Path.empty() ? std::string() : fs::canonical(Path).string();
  }

  fs::path Root;
  std::string Models, Textures, Secret;
  TCountingDisk Disk;
};

struct TCase {
  std::string Name;
  const char* Confined;    // file found with confinement (relative to root), nullptr: refused
  const char* Unconfined;  // file found without it
};

TEST_F(MapSearchTest, NamesResolveInsideTheFoldersAndConfinementRefusesTheWayOut) {
  const std::string secret = Secret;
  const std::string secretBack = [&] {
    std::string name = Secret;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }();
  const std::vector<TCase> cases = {
      {"maps\\stripes.bmp", "game/models/maps/stripes.bmp", "game/models/maps/stripes.bmp"},
      {"MAPS/Stripes.BMP", "game/models/maps/stripes.bmp", "game/models/maps/stripes.bmp"},
      {"wood.bmp", "game/textures/WOOD.BMP", "game/textures/WOOD.BMP"},
      {"..\\textures\\wood.bmp", "game/textures/WOOD.BMP", "game/textures/WOOD.BMP"},
      {secret, nullptr, "outside/secret.bmp"},
      {secretBack, nullptr, "outside/secret.bmp"},
      {"..\\..\\outside\\secret.bmp", nullptr, "outside/secret.bmp"},
      {"../../outside/secret.bmp", nullptr, "outside/secret.bmp"},
      {"maps/../../../outside/secret.bmp", nullptr, "outside/secret.bmp"},
      {"link.bmp", nullptr, "outside/secret.bmp"},
      {"C:\\outside\\secret.bmp", nullptr, nullptr},
      {"c:secret.bmp", nullptr, nullptr},
      {"missing.bmp", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"maps", nullptr, nullptr},  // a folder is no file
  };
  // Both ways of opening below a folder: openat2, and the walk one
  // component at a time that kernels without it get.
  for (const bool openat2 : {true, false}) {
    SCOPED_TRACE(openat2 ? "openat2" : "component walk");
    mapsearch::UseOpenat2IfAvailable(openat2);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      const auto expected = [&](const char* Relative) {
        return Relative == nullptr ? std::string() : fs::canonical(Root / Relative).string();
      };
      EXPECT_EQ(Real(Resolve(c.Name, true)), expected(c.Confined));
      EXPECT_EQ(Real(Resolve(c.Name, false)), expected(c.Unconfined));
    }
  }
  mapsearch::UseOpenat2IfAvailable(true);
  EXPECT_TRUE(Disk.Opened.empty()) << "resolving opens nothing";
}

// A link inside the folder to a map inside it is followed where the kernel
// resolves below the folder itself (openat2); the walk follows no link.
TEST_F(MapSearchTest, LinksThatStayInsideAreFollowedByOpenat2) {
  ASSERT_EQ(::symlink("maps/stripes.bmp", (Root / "game/models/inner.bmp").c_str()), 0);
  TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {}, .Confine = true}, &Disk);
  mapsearch::UseOpenat2IfAvailable(false);
  EXPECT_FALSE(search.Exists("inner.bmp"));
  mapsearch::UseOpenat2IfAvailable(true);
  const int probe = static_cast<int>(::syscall(SYS_openat2, -1, "", nullptr, 0));
  if (probe < 0 && errno == ENOSYS) GTEST_SKIP() << "no openat2 in this kernel";
  EXPECT_TRUE(search.Exists("inner.bmp"));
}

// A name swapped between a map inside the folder and a link to a file
// outside, as fast as a thread can, while the search opens and reads it:
// every read is the inside map or nothing, never a byte of the outside file.
TEST_F(MapSearchTest, ALinkSwappedInDuringTheSearchNeverLeadsOut) {
  const Bytes inside(64, 'i');
  const Bytes outside(64, 'o');
  WriteFile(Root / "outside/secret.bmp", outside);
  WriteFile(Root / "game/models/real.bmp", inside);
  const std::string name = (Root / "game/models/map.bmp").string();
  const std::string real = (Root / "game/models/real.bmp").string();
  for (const bool openat2 : {true, false}) {
    SCOPED_TRACE(openat2 ? "openat2" : "component walk");
    mapsearch::UseOpenat2IfAvailable(openat2);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      // Hard links swapped in by rename: the name is always there.
      const std::string a = name + ".a", b = name + ".b";
      for (bool flip = false; !stop; flip = !flip) {
        ::link(real.c_str(), a.c_str());
        ::symlink("../../outside/secret.bmp", b.c_str());
        ::rename(flip ? a.c_str() : b.c_str(), name.c_str());
      }
    });
    TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {}, .Confine = true}, &Disk);
    size_t insideReads = 0;
    size_t outsideReads = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < until) {
      for (const char* spelling : {"map.bmp", "MAP.BMP"}) {
        std::unique_ptr<TFileBackend> file = search.Open(spelling);
        if (!file) continue;
        Bytes read(64);
        if (file->Read(read.data(), 64) != 64) continue;
        insideReads += read == inside;
        outsideReads += read == outside;
      }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outsideReads, 0u);
    EXPECT_GT(insideReads, 0u);
  }
  mapsearch::UseOpenat2IfAvailable(true);
}

// A folder whose name starts with the model folder's name is another folder:
// "models-private" is not inside "models".
TEST_F(MapSearchTest, AFolderNamedLikeTheModelFolderWithMoreIsOutside) {
  WriteFile(Root / "game/models-private/secret.bmp", TinyBmp());
  ASSERT_EQ(::symlink("../models-private/secret.bmp", (Root / "game/models/sibling.bmp").c_str()), 0);
  for (const std::string name : {"../models-private/secret.bmp", "..\\MODELS-PRIVATE\\secret.bmp", "sibling.bmp"}) {
    SCOPED_TRACE(name);
    TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {}, .Confine = true}, &Disk);
    EXPECT_EQ(search.Resolve(name), "");
    EXPECT_EQ(search.Open(name), nullptr);
    EXPECT_FALSE(search.Exists(name));
  }
}

TEST_F(MapSearchTest, TheModelFolderComesBeforeTheMapFolders) {
  WriteFile(Root / "game/models/wood.bmp", TinyBmp());
  EXPECT_EQ(Real(Resolve("WOOD.bmp", true)), fs::canonical(Root / "game/models/wood.bmp").string());
}

TEST_F(MapSearchTest, MissingMapFolderHoldsNothingAndConfinesToNothing) {
  TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {(Root / "none").string()}, .Confine = true},
                              &Disk);
  EXPECT_EQ(search.Resolve("wood.bmp"), "");
  EXPECT_NE(search.Resolve("maps/stripes.bmp"), "");
}

// A model naming every kind of escape and one legitimate map, loaded as the
// thumbnailer loads it: only the legitimate map is opened, besides the model.
class ConfinedLoadTest : public MapSearchTest {
 protected:
  Bytes ModelNaming(const std::vector<std::string>& Maps) {
    Bytes editor = Chunk(0x3D3E, U32(3));
    for (size_t i = 0; i < Maps.size(); ++i) {
      Bytes material = Chunk(0xA000, Str("M" + std::to_string(i)));
      Append(material, Chunk(0xA200, {Chunk(0xA300, Str(Maps[i]))}));
      Append(editor, Chunk(0xAFFF, material));
    }
    return Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)});
  }
  std::vector<std::string> LoadAndListOpened(bool Confine) {
    WriteFile(Root / "game/models/ship.3ds",
              ModelNaming({Secret, "..\\..\\outside\\secret.bmp", "../../outside/secret.bmp", "link.bmp",
                           "maps\\stripes.bmp"}));
    glrecord::Reset();
    TMessageRecorder messages;
    TMapSearchFileSystem search({.ModelFolder = Models, .MapFolders = {}, .Confine = Confine}, &Disk);
    TScopedFileSystem installed(search);
    T3DModel model;
    EXPECT_TRUE(model.LoadFromFile("ship.3ds"));
    std::vector<std::string> opened;
    for (const std::string& name : Disk.Opened) opened.push_back(fs::relative(fs::canonical(name), Root).string());
    return opened;
  }
};

// Confined names are opened below the folders' handles, never through the
// inner file system by path: only the legitimate map is uploaded.
TEST_F(ConfinedLoadTest, ConfinedLoadOpensOnlyTheMapBelowTheFolder) {
  EXPECT_EQ(LoadAndListOpened(true), std::vector<std::string>{});
  EXPECT_EQ(glrecord::Uploads().size(), 1u);
}

TEST_F(ConfinedLoadTest, WithoutConfinementEveryNamedMapIsOpened) {
  EXPECT_EQ(LoadAndListOpened(false),
            (std::vector<std::string>{"game/models/ship.3ds", "outside/secret.bmp", "outside/secret.bmp",
                                      "outside/secret.bmp", "outside/secret.bmp", "game/models/maps/stripes.bmp"}));
}

}  // namespace
