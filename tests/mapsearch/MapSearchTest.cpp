// Texture map names resolved across the model's folder and the map folders,
// with and without confinement, on a real folder tree with a link leading out.
#include <gtest/gtest.h>
#include <stdlib.h>  // Required for: mkdtemp()
#include <unistd.h>  // Required for: symlink()

#include <filesystem>
#include <fstream>

#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "MapSearch.h"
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
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto expected = [&](const char* Relative) {
      return Relative == nullptr ? std::string() : fs::canonical(Root / Relative).string();
    };
    EXPECT_EQ(Real(Resolve(c.Name, true)), expected(c.Confined));
    EXPECT_EQ(Real(Resolve(c.Name, false)), expected(c.Unconfined));
  }
  EXPECT_TRUE(Disk.Opened.empty()) << "resolving opens nothing";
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

TEST_F(ConfinedLoadTest, ConfinedLoadOpensOnlyTheMapBelowTheFolder) {
  EXPECT_EQ(LoadAndListOpened(true),
            (std::vector<std::string>{"game/models/ship.3ds", "game/models/maps/stripes.bmp"}));
}

TEST_F(ConfinedLoadTest, WithoutConfinementEveryNamedMapIsOpened) {
  EXPECT_EQ(LoadAndListOpened(false),
            (std::vector<std::string>{"game/models/ship.3ds", "outside/secret.bmp", "outside/secret.bmp",
                                      "outside/secret.bmp", "outside/secret.bmp", "game/models/maps/stripes.bmp"}));
}

}  // namespace
