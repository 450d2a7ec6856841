// The glTF document of a model, made in memory and read back with tinygltf:
// materials and maps of every kind the loader knows, texture coordinates in
// glTF's convention, index sizes, and damaged geometry that must never give
// an invalid accessor.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: chdir(), getcwd()

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AuthoredScene.h"
#include "ExportFixtures.h"
#include "GlbCheck.h"
#include "ImageCapture.h"
#include "ModelToGltf.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

using namespace exportfixtures;

std::vector<uint8_t> ReadDisk(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Export : public ::testing::Test {
 protected:
  // Converts the model held in memory as "m.3ds" into Model.
  void Convert(const Bytes& File, tinygltf::Model& Model) {
    Files.Add("m.3ds", File);
    TConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertModel("m.3ds", {true, "m"}, conversion, error)) << error;
    const std::vector<TGltfFile> files = GltfFiles(conversion.Document);
    ASSERT_EQ(files.size(), 1u);
    Report = conversion.Report;
    Notes = conversion.Notes;
    LoadMessages = conversion.Messages;
    ASSERT_TRUE(glbcheck::Parse(files[0].Bytes, Model, error)) << error;
    EXPECT_EQ(Files.OpenCount(), 0);
  }
  const tinygltf::Material& MaterialOf(const tinygltf::Model& Model, const std::string& Node) {
    for (const tinygltf::Node& node : Model.nodes) {
      if (node.name == Node && node.mesh >= 0) {
        const int material = Model.meshes[static_cast<size_t>(node.mesh)].primitives.at(0).material;
        return Model.materials.at(static_cast<size_t>(material));
      }
    }
    static const tinygltf::Material none;
    ADD_FAILURE() << "no mesh for node " << Node;
    return none;
  }
  const tinygltf::Image* ImageOf(const tinygltf::Model& Model, const tinygltf::Material& Material) {
    const int texture = Material.pbrMetallicRoughness.baseColorTexture.index;
    if (texture < 0) return nullptr;
    return &Model.images.at(static_cast<size_t>(Model.textures.at(static_cast<size_t>(texture)).source));
  }

  TMemoryFiles Files;
  TMessageRecorder Messages;
  TGltfReport Report;
  std::vector<std::string> Notes;
  std::vector<TConversionMessage> LoadMessages;
};

// Pictures whose rows tell top from bottom: top row red, bottom row blue.
const std::vector<uint8_t> kTopRedBottomBlue = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};

TEST_F(Export, EveryKindOfMaterialAndMap) {
  Files.Add("wall.bmp", Bmp(2, 2, kTopRedBottomBlue));
  // Bottom row (first in the file) blue and half transparent, top row red.
  Files.Add("maps/glass.tga", Tga32(2, 2, {0, 0, 255, 128, 0, 0, 255, 128, 255, 0, 0, 255, 255, 0, 0, 255}));
  const std::vector<uint8_t> jpeg = ReadDisk(V3DS_SAMPLE_DIR "/canopy.jpg");
  ASSERT_FALSE(jpeg.empty());
  Files.Add("canopy.jpg", jpeg);
  tinygltf::Model model;
  Convert(Model3ds({Material("PLAIN", {Diffuse(255, 0, 51), Chunk(0xA040, {PercentInt(50)})}),
                    Material("GLASS", {Diffuse(0, 0, 255), Chunk(0xA050, {PercentInt(40)})}),
                    Material("BOTHSIDES", {Diffuse(10, 20, 30), Chunk(0xA081, Bytes{})}),
                    Material("BMP", {Diffuse(255, 255, 255), Map({MapFile("wall.bmp")})}),
                    Material("TGA", {Diffuse(255, 255, 255), Map({MapFile("maps\\glass.tga")})}),
                    Material("JPG", {Diffuse(255, 255, 255), Map({MapFile("canopy.jpg")})}),
                    Material("SCALED", {Diffuse(255, 255, 255),
                                        Map({MapFile("wall.bmp"), Chunk(0xA354, F32(2)), Chunk(0xA356, F32(4)),
                                             Chunk(0xA358, F32(0.25f)), Chunk(0xA35A, F32(0.5f))})}),
                    Material("MISSING", {Diffuse(255, 255, 255), Map({MapFile("gone.bmp")})}),
                    Quad("plain", 0, "PLAIN"), Quad("glass", 1, "GLASS"), Quad("bothsides", 2, "BOTHSIDES"),
                    Quad("bmp", 3, "BMP"), Quad("tga", 4, "TGA"), Quad("jpg", 5, "JPG"), Quad("scaled", 6, "SCALED"),
                    Quad("missing", 7, "MISSING"), Quad("nouv", 8, "BMP", false)}),
          model);
  glbcheck::ExpectSound(model);
  ASSERT_EQ(model.nodes.size(), 9u);

  const tinygltf::Material& plain = MaterialOf(model, "plain");
  EXPECT_EQ(plain.name, "PLAIN");
  ASSERT_EQ(plain.pbrMetallicRoughness.baseColorFactor.size(), 4u);
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(plain.pbrMetallicRoughness.baseColorFactor[c], (std::vector<double>{1.0, 0.0, 0.2, 1.0})[c], 1e-6);
  EXPECT_EQ(plain.pbrMetallicRoughness.metallicFactor, 0.0);
  // Shininess 50 % gives the exponent 64.
  EXPECT_DOUBLE_EQ(plain.pbrMetallicRoughness.roughnessFactor, std::sqrt(2.0 / 66.0));
  EXPECT_EQ(plain.alphaMode, "OPAQUE");
  EXPECT_FALSE(plain.doubleSided);

  const tinygltf::Material& glass = MaterialOf(model, "glass");
  EXPECT_EQ(glass.alphaMode, "BLEND");
  EXPECT_NEAR(glass.pbrMetallicRoughness.baseColorFactor[3], 0.6, 1e-6);
  EXPECT_TRUE(MaterialOf(model, "bothsides").doubleSided);

  // The BMP's picture is upright in the PNG: red on top.
  const tinygltf::Image* bmp = ImageOf(model, MaterialOf(model, "bmp"));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->mimeType, "image/png");
  ASSERT_EQ(bmp->width, 2);
  ASSERT_EQ(bmp->height, 2);
  ASSERT_EQ(bmp->component, 4);  // tinygltf expands to RGBA
  EXPECT_EQ(std::vector<int>(bmp->image.begin(), bmp->image.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(bmp->image.end() - 4, bmp->image.end()), (std::vector<int>{0, 0, 255, 255}));

  // The TGA keeps its alpha; its first row in the file is the bottom one.
  const tinygltf::Image* tga = ImageOf(model, MaterialOf(model, "tga"));
  ASSERT_NE(tga, nullptr);
  EXPECT_EQ(tga->mimeType, "image/png");
  EXPECT_EQ(std::vector<int>(tga->image.begin(), tga->image.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(tga->image.end() - 4, tga->image.end()), (std::vector<int>{0, 0, 255, 128}));

  // The JPEG travels as its own bytes.
  const tinygltf::Image* jpg = ImageOf(model, MaterialOf(model, "jpg"));
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(jpg->mimeType, "image/jpeg");
  const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(jpg->bufferView));
  const auto& data = model.buffers.at(0).data;
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + static_cast<long>(view.byteOffset),
                                 data.begin() + static_cast<long>(view.byteOffset + view.byteLength)),
            jpeg);

  // Scale and offset as a texture transform, declared as used.
  const tinygltf::TextureInfo& scaled = MaterialOf(model, "scaled").pbrMetallicRoughness.baseColorTexture;
  ASSERT_GE(scaled.index, 0);
  ASSERT_EQ(scaled.extensions.count("KHR_texture_transform"), 1u);
  const tinygltf::Value& transform = scaled.extensions.at("KHR_texture_transform");
  EXPECT_EQ(transform.Get("scale").Get(0).GetNumberAsDouble(), 2.0);
  EXPECT_EQ(transform.Get("scale").Get(1).GetNumberAsDouble(), 4.0);
  EXPECT_EQ(transform.Get("offset").Get(0).GetNumberAsDouble(), 0.25);
  EXPECT_EQ(transform.Get("offset").Get(1).GetNumberAsDouble(), 1.0 - 4.0 - 0.5);
  EXPECT_EQ(model.extensionsUsed, std::vector<std::string>{"KHR_texture_transform"});
  EXPECT_EQ(MaterialOf(model, "bmp").pbrMetallicRoughness.baseColorTexture.extensions.size(), 0u);

  // A map that did not load leaves the material untextured, after the
  // loader's own message; so does an object without texture coordinates.
  EXPECT_LT(MaterialOf(model, "missing").pbrMetallicRoughness.baseColorTexture.index, 0);
  EXPECT_FALSE(LoadMessages.empty());
  const tinygltf::Material& nouv = MaterialOf(model, "nouv");
  EXPECT_LT(nouv.pbrMetallicRoughness.baseColorTexture.index, 0);
  EXPECT_EQ(nouv.name, "BMP");
  for (const tinygltf::Node& node : model.nodes) {
    const auto& primitive = model.meshes[static_cast<size_t>(node.mesh)].primitives[0];
    const bool textured = model.materials[static_cast<size_t>(primitive.material)].pbrMetallicRoughness.baseColorTexture.index >= 0;
    EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), textured ? 1u : 0u) << node.name;
  }
}

// One picture reached by several maps (one name in several materials, or
// another name with the same bytes) goes into the file once, in a .glb and
// beside a .gltf alike; every material still shows it.
TEST_F(Export, OnePictureNamedByManyMaterialsGoesInOnce) {
  Files.Add("wall.bmp", Bmp(2, 2, kTopRedBottomBlue));
  Files.Add("copy.bmp", Bmp(2, 2, kTopRedBottomBlue));
  Files.Add("blue.bmp", Bmp(1, 1, {0, 0, 255}));
  const Bytes file = Model3ds({Material("A", {Map({MapFile("wall.bmp")})}), Material("B", {Map({MapFile("wall.bmp")})}),
                               Material("C", {Map({MapFile("copy.bmp")})}), Material("D", {Map({MapFile("blue.bmp")})}),
                               Quad("a", 0, "A"), Quad("b", 1, "B"), Quad("c", 2, "C"), Quad("d", 3, "D")});
  tinygltf::Model model;
  Convert(file, model);
  glbcheck::ExpectSound(model);
  EXPECT_EQ(model.images.size(), 2u);
  EXPECT_EQ(model.textures.size(), 2u);
  const int wall = MaterialOf(model, "a").pbrMetallicRoughness.baseColorTexture.index;
  ASSERT_GE(wall, 0);
  EXPECT_EQ(MaterialOf(model, "b").pbrMetallicRoughness.baseColorTexture.index, wall);
  EXPECT_EQ(MaterialOf(model, "c").pbrMetallicRoughness.baseColorTexture.index, wall);
  EXPECT_NE(MaterialOf(model, "d").pbrMetallicRoughness.baseColorTexture.index, wall);

  TConversion conversion;
  std::string error;
  ASSERT_TRUE(ConvertModel("m.3ds", {false, "m"}, conversion, error)) << error;
  EXPECT_EQ(GltfFileNames(conversion.Document), (std::vector<std::string>{"m.gltf", "m.bin", "m_0.png", "m_1.png"}));
}

// A file streamed to disk piece by piece (as convert3ds writes it) holds
// exactly the bytes made in memory; a .glb comes as its header, JSON and
// buffer, never as one copy of the whole.
TEST_F(Export, StreamedFilesEqualTheOnesInMemory) {
  Files.Add("wall.bmp", Bmp(2, 2, kTopRedBottomBlue));
  const std::vector<uint8_t> jpeg = ReadDisk(V3DS_SAMPLE_DIR "/canopy.jpg");
  ASSERT_FALSE(jpeg.empty());
  Files.Add("canopy.jpg", jpeg);
  Files.Add("m.3ds", Model3ds({Material("BMP", {Map({MapFile("wall.bmp")})}), Material("JPG", {Map({MapFile("canopy.jpg")})}),
                               Quad("bmp", 0, "BMP"), Quad("jpg", 1, "JPG")}));
  const std::string path = ::testing::TempDir() + "streamed-" + std::to_string(::getpid());
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? ".glb" : ".gltf");
    TConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertModel("m.3ds", {binary, "m"}, conversion, error)) << error;
    const std::vector<TGltfFile> inMemory = GltfFiles(conversion.Document);
    ASSERT_EQ(inMemory.size(), binary ? 1u : 4u);
    for (size_t i = 0; i < inMemory.size(); ++i) {
      size_t pieces = 0, largest = 0;
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(WriteGltfFile(conversion.Document, i, [&](const uint8_t* Data, size_t Size) {
          ++pieces;
          largest = std::max(largest, Size);
          out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
          return static_cast<bool>(out);
        }));
      }
      EXPECT_EQ(ReadDisk(path), inMemory[i].Bytes) << inMemory[i].Name;
      if (binary) {
        // Header, JSON, its padding, the buffer's header, then the buffer
        // piece by piece: never assembled whole.
        EXPECT_EQ(pieces, 4u + conversion.Document.BinPieces.size());
        size_t bufferPieces = 0;
        for (const TGltfPiece& piece : conversion.Document.BinPieces) bufferPieces = std::max(bufferPieces, piece.Size);
        EXPECT_LT(bufferPieces, conversion.Document.BinSize);
        EXPECT_LE(largest, std::max(bufferPieces, conversion.Document.Json.size()));
      }
    }
    // A sink that refuses stops the writing with false.
    EXPECT_FALSE(WriteGltfFile(conversion.Document, 0, [](const uint8_t*, size_t) { return false; }));
  }
  std::remove(path.c_str());
}

TEST_F(Export, TextureCoordinatesTakeGltfsVAndPositionsStayYUp) {
  Files.Add("wall.bmp", Bmp(2, 2, kTopRedBottomBlue));
  tinygltf::Model model;
  Convert(Model3ds({Material("BMP", {Diffuse(255, 255, 255), Map({MapFile("wall.bmp")})}),
                    NamedObject("tri", {Chunk(0x4100, {VertexList({1, 2, 3, 4, 5, 6, 7, 8, 10}),
                                                       FaceList({0, 1, 2}, {MaterialGroup("BMP", {0})}),
                                                       TexCoordList({0.25f, 0.75f, 1, 0, 0.5f, 2})})})}),
          model);
  glbcheck::ExpectSound(model);
  const auto& primitive = model.meshes.at(0).primitives.at(0);
  const std::vector<double> uv = glbcheck::Values(model, primitive.attributes.at("TEXCOORD_0"));
  const std::vector<double> xyz = glbcheck::Values(model, primitive.attributes.at("POSITION"));
  const std::vector<double> index = glbcheck::Values(model, primitive.indices);
  ASSERT_EQ(index.size(), 3u);
  const auto corner = [&](size_t k) { return static_cast<size_t>(index[k]); };
  // File (x, y, z) is (x, z, -y) with Y up; v becomes 1 - v.
  EXPECT_EQ((std::vector<double>{xyz[corner(0) * 3], xyz[corner(0) * 3 + 1], xyz[corner(0) * 3 + 2]}),
            (std::vector<double>{1, 3, -2}));
  EXPECT_EQ((std::vector<double>{uv[corner(0) * 2], uv[corner(0) * 2 + 1]}), (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ((std::vector<double>{uv[corner(1) * 2], uv[corner(1) * 2 + 1]}), (std::vector<double>{1, 1}));
  EXPECT_EQ((std::vector<double>{uv[corner(2) * 2], uv[corner(2) * 2 + 1]}), (std::vector<double>{0.5, -1}));
}

// A strip of N vertices, each face using three neighbours, all facing one
// way: every vertex is used and has a place of its own. Objects (1 or 2)
// copies of it.
Bytes Strip(uint16_t VertexCount, int Objects = 1) {
  std::vector<float> xyz;
  std::vector<uint16_t> faces;
  for (uint16_t i = 0; i < VertexCount; ++i) {
    xyz.insert(xyz.end(), {static_cast<float>(i / 2), static_cast<float>(i % 2), 0.0f});
    const auto next = static_cast<uint16_t>(i + 1), last = static_cast<uint16_t>(i + 2);
    if (i + 2 < VertexCount) faces.insert(faces.end(), {i % 2 == 0 ? i : next, i % 2 == 0 ? next : i, last});
  }
  const Bytes strip = NamedObject("strip", {Chunk(0x4100, {VertexList(xyz), FaceList(faces)})});
  return Objects == 1 ? Model3ds({strip}) : Model3ds({strip, strip});
}

TEST_F(Export, IndicesAreSixteenBitsWhileEveryIndexStaysBelow65535) {
  for (const uint16_t count : {uint16_t{65534}, uint16_t{65535}}) {
    tinygltf::Model model;
    Convert(Strip(count), model);
    glbcheck::ExpectSound(model);  // checks the index size against the vertex count
    ASSERT_EQ(model.meshes.size(), 1u);
    const auto& primitive = model.meshes[0].primitives.at(0);
    EXPECT_EQ(model.accessors[static_cast<size_t>(primitive.attributes.at("POSITION"))].count, count);
    EXPECT_EQ(model.accessors[static_cast<size_t>(primitive.indices)].componentType,
              count == 65535 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
  }
}

// The container streams its JSON chunk, padded with spaces to a multiple of
// 4 bytes only, and its buffer behind it; the file must read back whole.
TEST_F(Export, TheJsonChunkIsPaddedToFourBytesAndTheBufferFollows) {
  struct TRow {
    uint16_t Vertices;
    int Objects;
  } rows[] = {{65535, 1}, {3, 1}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Objects) + " x " + std::to_string(row.Vertices));
    Files.Add("m.3ds", Strip(row.Vertices, row.Objects));
    TConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertModel("m.3ds", {true, "m"}, conversion, error)) << error;
    const std::vector<TGltfFile> files = GltfFiles(conversion.Document);
    const std::vector<uint8_t>& glb = files.at(0).Bytes;
    ASSERT_GE(glb.size(), 28u);
    const auto u32 = [&](size_t At) {
      return uint32_t{glb[At]} | uint32_t{glb[At + 1]} << 8 | uint32_t{glb[At + 2]} << 16 | uint32_t{glb[At + 3]} << 24;
    };
    EXPECT_EQ(u32(8), glb.size());
    const uint32_t jsonLength = u32(12);
    ASSERT_EQ(jsonLength % 4, 0u);
    ASSERT_LE(28u + jsonLength, glb.size());
    EXPECT_EQ(u32(20 + jsonLength + 4), 0x004E4942u) << "the binary chunk follows the JSON";
    EXPECT_EQ(u32(20 + jsonLength), glb.size() - 28 - jsonLength);
    const std::string json(glb.begin() + 20, glb.begin() + 20 + jsonLength);
    const size_t end = json.find_last_not_of(' ') + 1;
    EXPECT_EQ(json[end - 1], '}');
    EXPECT_LT(jsonLength - end, 4u) << jsonLength - end << " spaces";
    tinygltf::Model model;
    ASSERT_TRUE(glbcheck::Parse(glb, model, error)) << error;
    glbcheck::ExpectSound(model);
  }
}

TEST_F(Export, DamagedGeometryNeverGivesAnInvalidAccessor) {
  const float nan = std::nanf("");
  tinygltf::Model model;
  Convert(Model3ds({
              // Faces naming vertices 7 and 9 that the object lacks, a
              // degenerate face and two unused vertices.
              NamedObject("holes", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 6, 6}),
                                                   FaceList({0, 1, 2, 0, 7, 1, 9, 9, 9, 0, 0, 1})})}),
              // A vertex that is not a number, and faces with none left.
              NamedObject("nan", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, nan, 1, 0, 0, 1, 0}),
                                                 FaceList({0, 1, 2, 0, 1, 3})})}),
              NamedObject("allbad", {Chunk(0x4100, {VertexList({0, 0, 0}), FaceList({0, 1, 2})})}),
              NamedObject("empty", {}),
          }),
          model);
  const std::map<std::string, uint64_t> triangles = glbcheck::ExpectSound(model);
  ASSERT_EQ(model.nodes.size(), 4u);
  EXPECT_EQ(model.nodes[0].name, "holes");
  ASSERT_GE(model.nodes[0].mesh, 0);
  EXPECT_GE(model.nodes[1].mesh, 0);
  EXPECT_EQ(model.nodes[2].mesh, -1);  // nothing to draw: a node without a mesh
  EXPECT_EQ(model.nodes[3].mesh, -1);
  // holes: the good face and the degenerate one; nan: the face without it.
  EXPECT_EQ(triangles.at("default"), 3u);
  EXPECT_EQ(Report.FacesLeftOut, 1u);
  // Only used vertices are written.
  const auto& holes = model.meshes[static_cast<size_t>(model.nodes[0].mesh)].primitives.at(0);
  EXPECT_EQ(model.accessors[static_cast<size_t>(holes.attributes.at("POSITION"))].count, 3u);
}

TEST_F(Export, NamesAreUtf8) {
  tinygltf::Model model;
  Convert(Model3ds({NamedObject(std::string("caf\xE9"), {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                                                          FaceList({0, 1, 2})})})}),
          model);
  ASSERT_EQ(model.nodes.size(), 1u);
  EXPECT_EQ(model.nodes[0].name, "caf\xC3\xA9");
}

// The scene's triangles per material, for a model loaded from the working directory.
std::map<std::string, uint64_t> SceneTriangles(const std::string& File) {
  TImageCapture capture;
  T3DModel model;
  EXPECT_TRUE(model.LoadFromFile(File));
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  std::map<std::string, uint64_t> triangles;
  for (const TSceneObject& object : scene.Objects) {
    for (const TSceneBatch& batch : object.Batches) {
      const bool known = batch.Material >= 0 && static_cast<size_t>(batch.Material) < scene.Materials.size();
      triangles[known ? scene.Materials[static_cast<size_t>(batch.Material)].Name : "default"] += batch.CornerCount / 3;
    }
  }
  return triangles;
}

// Real files from the disk, loaded from their folder.
class ExportFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(::getcwd(Start, sizeof Start), nullptr); }
  void TearDown() override { ASSERT_EQ(::chdir(Start), 0); }
  char Start[PATH_MAX] = {};
  TMessageRecorder Messages;
};

TEST_F(ExportFiles, TrianglesPerMaterialEqualTheScenesBatches) {
  std::vector<std::string> files = {V3DS_SAMPLE_DIR "/corvane.3ds"};
  const std::filesystem::path assimp = "/usr/share/assimp/models/3DS";
  if (std::filesystem::is_directory(assimp)) {
    for (const auto& entry : std::filesystem::directory_iterator(assimp)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".3ds" || extension == ".3DS") files.push_back(entry.path().string());
    }
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::filesystem::path path = file;
    ASSERT_EQ(::chdir(path.parent_path().c_str()), 0);
    const std::string name = path.filename().string();
    TConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertModel(name, {true, "out"}, conversion, error)) << error;
    tinygltf::Model model;
    ASSERT_TRUE(glbcheck::Parse(GltfFiles(conversion.Document).at(0).Bytes, model, error)) << error;
    EXPECT_EQ(glbcheck::ExpectSound(model), SceneTriangles(name));
  }
}

// The damaged files the loader's tests and the fuzzer use: every kept fuzz
// input, and the sample cut short and with bytes overwritten, each converted
// with its maps served from memory. Each either is refused with a reason or
// gives a sound document.
TEST_F(Export, DamagedFilesGiveSoundDocumentsOrAReason) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;  // model bytes, then the picture served for every map
  const std::filesystem::path kept = V3DS_FUZZ_REGRESSIONS "/load_model";
  if (std::filesystem::is_directory(kept)) {
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      const std::vector<uint8_t> bytes = ReadDisk(entry.path().string());
      const std::string text(bytes.begin(), bytes.end());
      const size_t at = text.find("#IMAGE#");
      inputs.emplace_back(text.substr(0, at), at == std::string::npos ? std::vector<uint8_t>()
                                                                       : std::vector<uint8_t>(bytes.begin() + static_cast<long>(at) + 7, bytes.end()));
    }
  }
  const std::vector<uint8_t> sample = ReadDisk(V3DS_SAMPLE_DIR "/corvane.3ds");
  ASSERT_GT(sample.size(), 1000u);
  const std::vector<uint8_t> hull = ReadDisk(V3DS_SAMPLE_DIR "/hull.bmp");
  const auto add = [&](const std::vector<uint8_t>& Bytes) { inputs.emplace_back(std::string(Bytes.begin(), Bytes.end()), hull); };
  for (size_t length = 0; length < sample.size(); length += 151) add(std::vector<uint8_t>(sample.begin(), sample.begin() + static_cast<long>(length)));
  for (size_t at = 0; at < sample.size(); at += 97) {
    for (const uint8_t value : {uint8_t{0x00}, uint8_t{0x05}, uint8_t{0xFF}}) {
      std::vector<uint8_t> bytes = sample;
      bytes[at] = value;
      add(bytes);
    }
  }
  size_t written = 0;
  for (const auto& [model, picture] : inputs) {
    TMemoryFileSystem files;
    files.Add("m.3ds", std::vector<uint8_t>(model.begin(), model.end()));
    // Every map name the sample holds, served the one picture.
    for (const char* name : {"HULL.BMP", "canopy.jpg", "CANOPY.JPG", "MAPS/STRIPES.TGA", "maps/stripes.tga"}) files.Add(name, picture);
    TFileSystem* previous = SetFileSystem(&files);
    TConversion conversion;
    std::string error;
    const bool converted = ConvertModel("m.3ds", {true, "m"}, conversion, error);
    SetFileSystem(previous);
    EXPECT_EQ(files.OpenCount(), 0);
    if (!converted) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++written;
    tinygltf::Model document;
    ASSERT_TRUE(glbcheck::Parse(GltfFiles(conversion.Document).at(0).Bytes, document, error, false)) << error;
    glbcheck::ExpectSound(document);
    if (HasFailure()) {
      ADD_FAILURE() << "input " << written << " of those converted";
      break;
    }
  }
  EXPECT_GT(written, inputs.size() / 2);
}

// A model naming one map below its folder and four that lead out of it: by
// default none of the four is taken (the library's own tests count what its
// map search opens), each picture told as not found once ("..\\private" and
// "../private" name one picture).
TEST_F(ExportFiles, MapsOutsideTheModelsFolderAreNeverOpened) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / ("export-confined-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "private");
  fs::create_directories(folder / "model" / "maps");
  const auto write = [](const fs::path& Path, const Bytes& Data) {
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  };
  write(folder / "private" / "scan.bmp", Bmp(1, 1, {200, 10, 10}));
  write(folder / "model" / "maps" / "stripes.tga", Tga32(1, 1, {10, 200, 10, 255}));
  fs::create_symlink("../private/scan.bmp", folder / "model" / "link.bmp");
  const std::vector<std::string> names = {"maps\\stripes.tga", (folder / "private" / "scan.bmp").string(),
                                          "..\\private\\scan.bmp", "../private/scan.bmp", "link.bmp"};
  Bytes editor;
  for (size_t i = 0; i < names.size(); ++i) {
    Append(editor, Material("M" + std::to_string(i), {Diffuse(255, 255, 255), Map({MapFile(names[i])})}));
    Append(editor, Quad("q" + std::to_string(i), static_cast<float>(i), "M" + std::to_string(i)));
  }
  write(folder / "model" / "stranger.3ds",
        Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, Cat({Chunk(0x3D3E, U32(3)), editor}))}));
  for (const bool confine : {true, false}) {
    SCOPED_TRACE(confine ? "confined" : "any path");
    TConversionOptions options;
    options.Confine = confine;
    TConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertModelFile((folder / "model" / "stranger.3ds").string(), options, {true, "s"}, conversion, error)) << error;
    size_t notFound = 0;
    for (const TConversionMessage& message : conversion.Messages) {
      notFound += message.Text.find(": not found") != std::string::npos;
    }
    tinygltf::Model model;
    ASSERT_TRUE(glbcheck::Parse(GltfFiles(conversion.Document).at(0).Bytes, model, error)) << error;
    if (confine) {
      EXPECT_EQ(notFound, 3u);
      EXPECT_EQ(model.images.size(), 1u);
    } else {
      EXPECT_EQ(notFound, 0u);
      // The four names that lead out all reach one picture: it goes in once.
      EXPECT_EQ(model.images.size(), 2u);
    }
  }
  fs::remove_all(folder);
}

}  // namespace
