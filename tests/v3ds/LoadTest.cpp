// The headless library's C++ face: results and messages for a table of
// files, the scene it builds, loads from memory against loads from files,
// map lookup, map decoding and the picture budget.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "V3dsFixtures.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

using namespace v3dsfixtures;
namespace fs = std::filesystem;

// Options default to a value-initialised TOptions. The scene is filled even when the load fails,
// so callers can read its messages afterwards.
v3ds::TResult LoadBytes(const Bytes& File, v3ds::TScene& Scene, const v3ds::TOptions& Options = {}) {
  return v3ds::LoadMemory(File.data(), File.size(), Options, Scene);
}

// Joins every message as "caption: text", one per line. The result is streamed after assertions so
// that a failure shows what the load reported.
std::string AllMessages(const v3ds::TScene& Scene) {
  std::string all;
  for (const v3ds::TMessage& message : Scene.Messages) all += message.Caption + ": " + message.Text + "\n";
  return all;
}

// A folder of its own under the system's temporary folder, gone afterwards.
class TempFolder {
 public:
  // mkdtemp writes the unique name into the pattern's own buffer and creates the folder, so the
  // returned pointer can be kept as Path.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "v3ds-test-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  // Missing parent folders are created first, so nested names such as "models/ship.3ds" work.
  // Returns the full path written.
  fs::path Write(const std::string& Name, const Bytes& Data) const {
    const fs::path file = Path / Name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    return file;
  }
  fs::path Path;
};

// One row of the table: the file's bytes, the expected result, the object count and every expected
// message.
struct TLoadCase {
  const char* Name;
  Bytes File;
  v3ds::TResult Result;
  size_t Objects;
  std::vector<std::string> Messages;  // "caption: text", in order
};

class LoadCases : public ::testing::TestWithParam<TLoadCase> {};

// Messages are compared as a whole vector, so their number, order and wording must all match.
TEST_P(LoadCases, ResultObjectsAndMessages) {
  const TLoadCase& c = GetParam();
  v3ds::TScene scene;
  EXPECT_EQ(LoadBytes(c.File, scene), c.Result);
  EXPECT_EQ(scene.Objects.size(), c.Objects);
  std::vector<std::string> seen;
  for (const v3ds::TMessage& message : scene.Messages) seen.push_back(message.Caption + ": " + message.Text);
  EXPECT_EQ(seen, c.Messages);
}

// Rows: an empty file and one starting with a 0x3D3D chunk are both Not3ds. A bare 0x4D4D main
// chunk loads with no objects and no message. Version 4 in the 0x0002 chunk loads but warns.
// CutShort drops the last 7 bytes of a two-face model and still yields one object with no message.
// A missing map is an error message, yet the load succeeds. The lambda names each test by its
// Name.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCases,
    ::testing::Values(
        TLoadCase{"Empty", {}, v3ds::TResult::Not3ds, 0,
                  {"Error: \"model.3ds\" is not a 3DS file (it does not start with a main chunk)."}},
        TLoadCase{"NoMainChunk", Chunk(0x3D3D, Bytes{}), v3ds::TResult::Not3ds, 0,
                  {"Error: \"model.3ds\" is not a 3DS file (it does not start with a main chunk)."}},
        TLoadCase{"EmptyMain", Chunk(0x4D4D, Bytes{}), v3ds::TResult::Success, 0, {}},
        TLoadCase{"OneTriangle", Model3ds({Triangles("Tri", {0, 1, 2})}), v3ds::TResult::Success, 1, {}},
        TLoadCase{"NewerVersion", Chunk(0x4D4D, {Chunk(0x0002, U32(4)), Chunk(0x3D3D, {Chunk(0x3D3E, U32(3)), Triangles("T", {0, 1, 2})})}),
                  v3ds::TResult::Success, 1, {"Warning: Unsupported file version."}},
        TLoadCase{"CutShort", [] { Bytes f = Model3ds({Triangles("Tri", {0, 1, 2, 1, 3, 2})}); f.resize(f.size() - 7); return f; }(),
                  v3ds::TResult::Success, 1, {}},
        TLoadCase{"MapNotFound", ModelNaming({"GONE.BMP"}), v3ds::TResult::Success, 1,
                  {"Texture Error: Couldn't load texture \"GONE.BMP\": not found"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Face 0 uses Glass (transparency 25, read as 0.25) and face 1 uses Red (diffuse 255, read as
// 1.0). Batches put opaque ones first, so the Red batch (material 0) comes first. The Glass batch
// then starts at index 3, just after the one red triangle's three indices.
TEST(Scene, MaterialsBatchesAndArraysAsTheAuthoredSceneDrawsThem) {
  const Bytes file = Model3ds({Material("Red", {Diffuse(255, 0, 0)}), Material("Glass", {Diffuse(0, 0, 255), Transparency(25)}),
                               Triangles("Two", {0, 1, 2, 1, 3, 2}, {MaterialGroup("Glass", {0}), MaterialGroup("Red", {1})})});
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(file, scene), v3ds::TResult::Success) << AllMessages(scene);
  EXPECT_EQ(scene.Version, 3u);
  ASSERT_EQ(scene.Materials.size(), 2u);
  EXPECT_EQ(scene.Materials[0].Name, "Red");
  EXPECT_FLOAT_EQ(scene.Materials[0].Diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(scene.Materials[0].Transparency, 0.0f);
  EXPECT_FLOAT_EQ(scene.Materials[1].Transparency, 0.25f);
  ASSERT_EQ(scene.Objects.size(), 1u);
  const v3ds::TObject& object = scene.Objects[0];
  EXPECT_EQ(object.Name, "Two");
  // Three floats per vertex for positions and normals, two for texture coordinates.
  EXPECT_EQ(object.Positions.size(), object.VertexCount() * 3);
  EXPECT_EQ(object.Normals.size(), object.VertexCount() * 3);
  EXPECT_EQ(object.TexCoords.size(), object.VertexCount() * 2);
  ASSERT_EQ(object.Indices.size(), 6u);
  // Opaque first: the red face, then the glass one.
  ASSERT_EQ(object.Batches.size(), 2u);
  EXPECT_EQ(object.Batches[0].Material, 0);
  EXPECT_EQ(object.Batches[1].Material, 1);
  EXPECT_EQ(object.Batches[1].FirstIndex, 3u);
  // Every index must name an existing vertex.
  for (uint32_t index : object.Indices) EXPECT_LT(index, object.VertexCount());
  // The file's (x, y, z) is drawn as (x, z, -y): every vertex here has z = 0.
  for (size_t v = 0; v < object.VertexCount(); ++v) EXPECT_FLOAT_EQ(object.Positions[v * 3 + 1], 0.0f);
}

// The same sample is loaded from disk and from memory. The memory load has no folder of its own,
// so its maps can only come through ReadMap.
TEST(Scene, FileLoadEqualsMemoryLoad) {
  const std::string sample = V3DS_SAMPLE;
  std::ifstream in(sample, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  v3ds::TScene fromFile, fromMemory;
  ASSERT_EQ(v3ds::LoadFile(sample, {}, fromFile), v3ds::TResult::Success) << AllMessages(fromFile);
  // The maps of the memory load come from the callback, by the name inside the file.
  std::vector<Bytes> served;
  v3ds::TOptions options;
  // The callback swaps backslashes for slashes and lowercases the name before opening it beside
  // the sample. It returns false when the file is missing, which leaves the load to report it.
  options.ReadMap = [&](const std::string& Name, const void*& Data, size_t& Size) {
    std::string name = Name;
    for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream file(fs::path(sample).parent_path() / name, std::ios::binary);
    if (!file) return false;
    // Each served picture is kept in served, and Data points into that copy, which lives until the
    // test ends.
    served.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Data = served.back().data();
    Size = served.back().size();
    return true;
  };
  // Reserved before the load, so up to 16 served maps are stored without the outer vector growing.
  served.reserve(16);
  ASSERT_EQ(v3ds::LoadMemory(bytes.data(), bytes.size(), options, fromMemory), v3ds::TResult::Success);
  EXPECT_TRUE(fromFile.Messages.empty()) << AllMessages(fromFile);
  EXPECT_TRUE(fromMemory.Messages.empty()) << AllMessages(fromMemory);
  EXPECT_EQ(fromFile.Version, fromMemory.Version);
  ASSERT_EQ(fromFile.Objects.size(), 8u);
  ASSERT_EQ(fromFile.Objects.size(), fromMemory.Objects.size());
  for (size_t i = 0; i < fromFile.Objects.size(); ++i) {
    EXPECT_EQ(fromFile.Objects[i].Name, fromMemory.Objects[i].Name);
    EXPECT_EQ(fromFile.Objects[i].Positions, fromMemory.Objects[i].Positions);
    EXPECT_EQ(fromFile.Objects[i].Normals, fromMemory.Objects[i].Normals);
    EXPECT_EQ(fromFile.Objects[i].Indices, fromMemory.Objects[i].Indices);
  }
  // The sample has 3 maps. Image 1 is a JPEG whose encoded bytes are kept beside its pixels, while
  // image 0 keeps no encoded bytes.
  ASSERT_EQ(fromFile.Images.size(), 3u);
  ASSERT_EQ(fromFile.Images.size(), fromMemory.Images.size());
  for (size_t i = 0; i < fromFile.Images.size(); ++i) {
    EXPECT_EQ(fromFile.Images[i].Name, fromMemory.Images[i].Name);
    EXPECT_GT(fromFile.Images[i].Width, 0u);
    EXPECT_EQ(fromFile.Images[i].Rgba, fromMemory.Images[i].Rgba);
    EXPECT_EQ(fromFile.Images[i].Encoded, fromMemory.Images[i].Encoded);
  }
  EXPECT_EQ(fromFile.Images[1].MimeType, "image/jpeg");
  EXPECT_FALSE(fromFile.Images[1].Encoded.empty());
  EXPECT_TRUE(fromFile.Images[0].Encoded.empty());
}

// models/ship.3ds names three maps. HULL.PNG is found beside the model as hull.png.
// "..\secret.png" leads one folder up, out of the model's folder. extra.png is found as
// textures/Extra.png in the given map folder. With Confine on, only the second gives width 0 and a
// single warning whose Subject is that name.
TEST(Scene, FileLoadFindsMapsInTheMapFoldersAndNotOutside) {
  TempFolder folder;
  const fs::path model = folder.Write("models/ship.3ds", ModelNaming({"HULL.PNG", "..\\secret.png", "extra.png"}));
  folder.Write("secret.png", Png2x2());
  folder.Write("textures/Extra.png", Png2x2());
  folder.Write("models/hull.png", Png2x2());
  v3ds::TOptions options;
  options.MapFolders = {(folder.Path / "textures").string()};
  v3ds::TScene scene;
  ASSERT_EQ(v3ds::LoadFile(model.string(), options, scene), v3ds::TResult::Success);
  ASSERT_EQ(scene.Images.size(), 3u);
  EXPECT_EQ(scene.Images[0].Width, 2u);
  EXPECT_EQ(scene.Images[1].Width, 0u) << "a name leading out of the folders opens nothing";
  EXPECT_EQ(scene.Images[2].Width, 2u);
  ASSERT_EQ(scene.Messages.size(), 1u) << AllMessages(scene);
  EXPECT_EQ(scene.Messages[0].Subject, "..\\secret.png");
  EXPECT_EQ(scene.Messages[0].Kind, v3ds::TMessageKind::Warning);

  // The same load with Confine off reads the picture one folder up as well.
  options.Confine = false;
  ASSERT_EQ(v3ds::LoadFile(model.string(), options, scene), v3ds::TResult::Success);
  EXPECT_EQ(scene.Images[1].Width, 2u);
}

TEST(Scene, ResultsOfFilesThatCannotBeRead) {
  v3ds::TScene scene;
  // A missing file gives FileNotFound with one message.
  EXPECT_EQ(v3ds::LoadFile("/nonexistent/ship.3ds", {}, scene), v3ds::TResult::FileNotFound);
  ASSERT_EQ(scene.Messages.size(), 1u);
  // An empty path and a path naming a folder are also FileNotFound.
  EXPECT_EQ(v3ds::LoadFile("", {}, scene), v3ds::TResult::FileNotFound);
  TempFolder folder;
  EXPECT_EQ(v3ds::LoadFile(folder.Path.string(), {}, scene), v3ds::TResult::FileNotFound);
  // 2 GiB and more: refused, not read as an empty model. The file is sparse.
  const fs::path huge = folder.Path / "huge.3ds";
  folder.Write("huge.3ds", Model3ds({Triangles("Tri", {0, 1, 2})}));
  // truncate grows the written file to 2^31 bytes, exactly 2 GiB. The load must refuse it with
  // TooLarge and a message naming "2 GiB", and give no objects.
  ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 31), 0);
  EXPECT_EQ(v3ds::LoadFile(huge.string(), {}, scene), v3ds::TResult::TooLarge);
  EXPECT_TRUE(scene.Objects.empty());
  ASSERT_EQ(scene.Messages.size(), 1u);
  EXPECT_NE(scene.Messages[0].Text.find("2 GiB"), std::string::npos);
  // From memory the size alone decides; the bytes are not looked at.
  const uint8_t byte = 0;
  // 2^31 is the same 2 GiB as the sparse file above, passed with a one-byte buffer.
  EXPECT_EQ(v3ds::LoadMemory(&byte, size_t{1} << 31, {}, scene), v3ds::TResult::TooLarge);
}

// Supplied maps are matched as the tools match files.
struct TMatchCase {
  const char* Name;
  // The map name as written in the model's material.
  std::string InFile;
  std::vector<std::string> Supplied;
  int Expected;  // index into Supplied, -1 for none
};

class MapNames : public ::testing::TestWithParam<TMatchCase> {};

// A supplied map that matches wins, and then the callback is never asked. When none matches, the
// callback is asked once, with the name exactly as the file writes it.
TEST_P(MapNames, SuppliedMapMatching) {
  const TMatchCase& c = GetParam();
  // Each supplied map is a PNG of its own width, so the match can be told.
  std::vector<Bytes> pictures;
  v3ds::TOptions options;
  for (size_t i = 0; i < c.Supplied.size(); ++i) {
    Bytes png = Png2x2();
    pictures.push_back(png);
  }
  for (size_t i = 0; i < c.Supplied.size(); ++i) {
    // Maps holds pointers into pictures, which is filled completely beforehand and outlives the
    // load.
    options.Maps.push_back({c.Supplied[i], pictures[i].data(), pictures[i].size()});
  }
  std::vector<std::string> asked;
  // Records each name asked and always reports failure, so only a supplied map can give a picture.
  options.ReadMap = [&](const std::string& Name, const void*&, size_t&) {
    asked.push_back(Name);
    return false;
  };
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({c.InFile}), scene, options), v3ds::TResult::Success);
  ASSERT_EQ(scene.Images.size(), 1u);
  if (c.Expected < 0) {
    EXPECT_EQ(scene.Images[0].Width, 0u);
    EXPECT_EQ(asked, std::vector<std::string>{c.InFile}) << "the callback is asked when no supplied map matches";
  } else {
    EXPECT_EQ(scene.Images[0].Path, c.Supplied[static_cast<size_t>(c.Expected)]);
    EXPECT_EQ(scene.Images[0].Width, 2u);
    EXPECT_TRUE(asked.empty());
  }
}

// An exact name beats a letter-case match (index 1). Backslashes in the file match slashes. A
// match ignoring letter case counts only when it is unique. Two such matches pick none, and so
// does a name with no match at all.
INSTANTIATE_TEST_SUITE_P(
    Rules, MapNames,
    ::testing::Values(TMatchCase{"Exact", "HULL.PNG", {"hull.png", "HULL.PNG"}, 1},
                      TMatchCase{"Backslashes", "maps\\HULL.PNG", {"maps/HULL.PNG"}, 0},
                      TMatchCase{"UniqueLetterCase", "maps\\HULL.PNG", {"Maps/hull.png"}, 0},
                      TMatchCase{"AmbiguousLetterCase", "HULL.PNG", {"hull.png", "Hull.png"}, -1},
                      TMatchCase{"NoneAlike", "HULL.PNG", {"other.png"}, -1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Fifty materials all name SAME.PNG. The callback runs once, one image results, and every material
// points at image 0.
TEST(Maps, APictureNamedManyTimesIsReadAndDecodedOnce) {
  const Bytes png = Png2x2();
  int calls = 0;
  v3ds::TOptions options;
  options.ReadMap = [&](const std::string&, const void*& Data, size_t& Size) {
    ++calls;
    Data = png.data();
    Size = png.size();
    return true;
  };
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming(std::vector<std::string>(50, "SAME.PNG")), scene, options), v3ds::TResult::Success);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(scene.Images.size(), 1u);
  ASSERT_EQ(scene.Materials.size(), 50u);
  for (const v3ds::TMaterial& material : scene.Materials) EXPECT_EQ(material.Image, 0);
}

// Pictures of each kind: their pixels with the top row first.
TEST(Maps, DecodedRowsRunFromTheTopDown) {
  // RLE8, 3 x 2, bottom-up: the bottom row two runs (2 x colour 1, 1 x
  // colour 2), the top row literal (0, 2, 1), then the end.
  const Bytes rle8 = RleBmp(3, 2, 8, {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}},
                            Bytes{2, 1, 1, 2, 0, 0, 0, 3, 0, 2, 1, 0, 0, 0, 0, 1});
  // RLE4, 4 x 1: a run of 4 alternating colours 1 and 2.
  const Bytes rle4 = RleBmp(4, 1, 4, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}}, Bytes{4, 0x12, 0, 1});
  // TGA, 1 x 2: top-left origin stores the top row first; bottom-left last.
  const Bytes tgaTop = Tga24(1, 2, true, Bytes{0, 0, 255, 255, 0, 0});
  const Bytes tgaBottom = Tga24(1, 2, false, Bytes{0, 0, 255, 255, 0, 0});
  // e.png has no bytes of its own and is served the 2 x 2 PNG.
  const std::vector<std::pair<std::string, const Bytes*>> maps = {
      {"a.bmp", &rle8}, {"b.bmp", &rle4}, {"c.tga", &tgaTop}, {"d.tga", &tgaBottom}, {"e.png", nullptr}};
  const Bytes png = Png2x2();
  v3ds::TOptions options;
  for (const auto& [name, bytes] : maps) {
    const Bytes& data = bytes != nullptr ? *bytes : png;
    options.Maps.push_back({name, data.data(), data.size()});
  }
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"a.bmp", "b.bmp", "c.tga", "d.tga", "e.png"}), scene, options), v3ds::TResult::Success);
  ASSERT_TRUE(scene.Messages.empty()) << AllMessages(scene);
  ASSERT_EQ(scene.Images.size(), 5u);
  using P = std::vector<uint8_t>;
  const v3ds::TImage& a = scene.Images[0];
  // RLE8 trace: palette 1 is red and 2 is green (given as BGR). The bottom row decodes first: run
  // 2 of colour 1 and run 1 of colour 2 give red, red, green. Then 0,0 ends the line. Then 0,3 is
  // a literal of 3 pixels (0, 2, 1) plus one pad byte, giving black, green, red on top. Finally
  // 0,1 ends the picture.
  ASSERT_EQ(a.Width * a.Height, 6u);
  EXPECT_EQ(Pixel(a, 0, 0), (P{0, 0, 0, 255}));
  EXPECT_EQ(Pixel(a, 1, 0), (P{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(a, 2, 0), (P{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(a, 0, 1), (P{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(a, 2, 1), (P{0, 255, 0, 255}));
  EXPECT_EQ(a.MimeType, "image/bmp");
  const v3ds::TImage& b = scene.Images[1];
  // 0x12 alternates colour 1 (blue, from BGR 255,0,0) and colour 2 (green), starting with 1: blue,
  // green, blue, green.
  ASSERT_EQ(b.Width, 4u);
  EXPECT_EQ(Pixel(b, 0, 0), (P{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(b, 1, 0), (P{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(b, 2, 0), (P{0, 0, 255, 255}));
  // The stored pixels are red then blue. With a top-left origin red is the top row; with a
  // bottom-left origin the first stored row is the bottom one, so blue is on top.
  EXPECT_EQ(Pixel(scene.Images[2], 0, 0), (P{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(scene.Images[3], 0, 0), (P{0, 0, 255, 255}));
  EXPECT_EQ(scene.Images[3].MimeType, "image/x-tga");
  const v3ds::TImage& e = scene.Images[4];
  EXPECT_EQ(Pixel(e, 0, 0), (P{255, 0, 0, 255}));
  // The PNG's bottom-right pixel is white at alpha 128, with rows read top first.
  EXPECT_EQ(Pixel(e, 1, 1), (P{255, 255, 255, 128}));
  EXPECT_EQ(e.MimeType, "image/png");
}

// GIF and DDS are refused by name with their kind. "hello" matches no format, so it gets the
// generic reason, with the map's name as Subject. Messages follow material order.
TEST(Maps, FormatsNothingDecodesAreNamedWithTheReason) {
  const Bytes gif = Raw("GIF89a\x01\x00\x01\x00");
  const Bytes dds = Cat({Raw("DDS "), Bytes(124, 0)});
  const Bytes text = Raw("hello");
  v3ds::TOptions options;
  options.Maps = {{"A.GIF", gif.data(), gif.size()}, {"B.DDS", dds.data(), dds.size()}, {"C.CEL", text.data(), text.size()}};
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"A.GIF", "B.DDS", "C.CEL"}), scene, options), v3ds::TResult::Success);
  ASSERT_EQ(scene.Messages.size(), 3u);
  EXPECT_EQ(scene.Messages[0].Text, "Couldn't load texture \"A.GIF\": GIF pictures are not read");
  EXPECT_EQ(scene.Messages[1].Text, "Couldn't load texture \"B.DDS\": DDS pictures are not read");
  EXPECT_EQ(scene.Messages[2].Subject, "C.CEL");
  EXPECT_NE(scene.Messages[2].Text.find("not a picture of a format"), std::string::npos);
}

// A 16 x 16 arithmetic-coded JPEG whose frame header then claims Width x Height.
Bytes ArithmeticJpegClaiming(uint16_t Width, uint16_t Height) {
  // Compresses a 16 x 16 grey picture (every sample 128) with arithmetic coding into a buffer that
  // jpeg_mem_dest allocates. That buffer is copied out and then freed with free. The frame header
  // is then patched.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.arith_code = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(16, 128);
  while (info.next_scanline < 16) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes jpeg(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  // After FF C9 come two length bytes and one precision byte, then height and width as 16-bit
  // big-endian values at i+5..i+8. For example, 23171 = 0x5A83 is written as 5A, 83. The bound i +
  // 8 < size keeps i+8 inside the buffer.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC9) {  // SOF9: arithmetic, sequential
      jpeg[i + 5] = static_cast<uint8_t>(Height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(Height);
      jpeg[i + 7] = static_cast<uint8_t>(Width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(Width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no SOF9 marker";
  return jpeg;
}

TEST(Budget, ATinyJpegClaimingAHugePictureIsRefusedFromItsHeader) {
  // Clears libjpeg's memory-limit variable so that any limit set in the environment plays no part.
  unsetenv("JPEGMEM");
  // 23171 x 23171 = 536,895,241 pixels, which at 4 bytes each is 2,147,580,964 bytes of RGBA, just
  // over 2^31.
  const Bytes jpeg = ArithmeticJpegClaiming(23171, 23171);
  ASSERT_LT(jpeg.size(), 1024u);
  v3ds::TOptions options;
  options.Maps = {{"HUGE.JPG", jpeg.data(), jpeg.size()}};
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"HUGE.JPG"}), scene, options), v3ds::TResult::Success);
  ASSERT_EQ(scene.Images.size(), 1u);
  EXPECT_EQ(scene.Images[0].Width, 0u);
  EXPECT_TRUE(scene.Images[0].Rgba.empty());
  // Even a refused picture keeps its JPEG bytes, though Rgba stays empty and Width is 0.
  EXPECT_EQ(scene.Images[0].Encoded, jpeg) << "the JPEG's own bytes are kept";
  ASSERT_EQ(scene.Messages.size(), 1u);
  EXPECT_EQ(scene.Messages[0].Text,
            "Couldn't load texture \"HUGE.JPG\": the picture (23171 x 23171) is larger than the load's picture budget allows");
}

TEST(Budget, PicturesPastTheBudgetAreLeftOutAndTheRestDecoded) {
  // Each picture needs 2 x 2 x 4 = 16 bytes. A brings the total to 16 and B to 32, but C would
  // reach 48, which is over 40, so only C is left out, with one message naming it.
  const Bytes png = Png2x2();  // 16 bytes of RGBA
  v3ds::TOptions options;
  options.ImageBudget = 40;  // two of the three pictures
  options.Maps = {{"A.PNG", png.data(), png.size()}, {"B.PNG", png.data(), png.size()}, {"C.PNG", png.data(), png.size()}};
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"A.PNG", "B.PNG", "C.PNG"}), scene, options), v3ds::TResult::Success);
  EXPECT_EQ(scene.Images[0].Width, 2u);
  EXPECT_EQ(scene.Images[1].Width, 2u);
  EXPECT_EQ(scene.Images[2].Width, 0u);
  ASSERT_EQ(scene.Messages.size(), 1u);
  EXPECT_EQ(scene.Messages[0].Subject, "C.PNG");

  // A map file larger than any picture the budget allows is not read.
  options.ImageBudget = 0;
  // 2u << 20 is 2,097,152, so the buffer is one byte past 2 MiB. With a budget of 0 the load
  // reports it as larger than any picture.
  std::vector<uint8_t> huge((2u << 20) + 1, 0);
  options.Maps = {{"A.PNG", huge.data(), huge.size()}};
  ASSERT_EQ(LoadBytes(ModelNaming({"A.PNG"}), scene, options), v3ds::TResult::Success);
  ASSERT_EQ(scene.Messages.size(), 1u);
  EXPECT_NE(scene.Messages[0].Text.find("larger than any picture"), std::string::npos);
}

TEST(Budget, NoDecodingKeepsNamesAndJpegBytes) {
  const Bytes jpeg = ArithmeticJpegClaiming(16, 16);
  v3ds::TOptions options;
  // With decoding off there is no message and Width stays 0, yet the JPEG bytes and its MIME type
  // are still kept.
  options.DecodeImages = false;
  options.Maps = {{"A.JPG", jpeg.data(), jpeg.size()}};
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"A.JPG"}), scene, options), v3ds::TResult::Success);
  EXPECT_TRUE(scene.Messages.empty()) << AllMessages(scene);
  EXPECT_EQ(scene.Images[0].Width, 0u);
  EXPECT_EQ(scene.Images[0].Encoded, jpeg);
  EXPECT_EQ(scene.Images[0].MimeType, "image/jpeg");
}

}  // namespace

// Resident kilobytes of this process now ("VmRSS") or at its peak ("VmHWM").
long StatusKb(const char* Field) {
  // Finds the first line starting with Field and parses the number after it and one more
  // character. atol skips the blanks before the digits. Returns -1 when the file or field is
  // absent.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(Field, 0) == 0) return std::atol(line.c_str() + std::strlen(Field) + 1);
  }
  return -1;
}

TEST(Budget, ALargePictureDoesNotTakeTwiceItsSizeWhileDecoded) {
  // A run-length TGA of 8192 x 4096 opaque red pixels (1.3 MB): 128 MiB of
  // RGBA, which the decoder's own buffer and the scene's array once held
  // whole at the same time.
  constexpr uint32_t kWidth = 8192, kHeight = 4096;
  // TGA header: image type 10 (run-length true colour), width and height little-endian at bytes 12
  // to 15, and 32 bits per pixel. The descriptor 0x28 is 8 alpha bits plus the top-left origin bit
  // 0x20.
  Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8, 32, 0x28};
  for (uint32_t packet = 0; packet < kWidth * kHeight / 128; ++packet) {
    // 0xFF is the run flag 0x80 plus count 127, which means 128 pixels. 8192 x 4096 / 128 =
    // 262,144 packets of 5 bytes each is 1,310,720 bytes.
    tga.insert(tga.end(), {0xFF, 0, 0, 255, 255});  // 128 pixels of blue 0, green 0, red 255, alpha 255
  }
  v3ds::TOptions options;
  options.Maps = {{"BIG.TGA", tga.data(), tga.size()}};
  // The peak from here on: writing 5 to clear_refs sets it to what is
  // resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKb("VmRSS:");
  // Skipped unless the reset brought the peak to within 1 MiB of what is resident now.
  if (before < 0 || StatusKb("VmHWM:") > before + 1024) GTEST_SKIP() << "the peak resident size cannot be reset here";
  v3ds::TScene scene;
  ASSERT_EQ(LoadBytes(ModelNaming({"BIG.TGA"}), scene, options), v3ds::TResult::Success);
  ASSERT_EQ(scene.Images.size(), 1u);
  ASSERT_EQ(scene.Images[0].Width, kWidth);
  // 8192 x 4096 x 4 / 1024 = 131,072 KB, so the limit is 196,608 KB. Two whole copies at once
  // (262,144 KB) would exceed it.
  const long pictureKb = long{kWidth} * kHeight * 4 / 1024;
  const long grew = StatusKb("VmHWM:") - before;
  EXPECT_LT(grew, pictureKb * 3 / 2) << "peak grew by " << grew << " KB for a picture of " << pictureKb << " KB";
}
