// The generated sample model: its chunk tree read here independently of the
// loader (every length adds up; the pieces the generator promises are there),
// its texture files, its geometry (closed, outward-facing parts that sit well
// inside the fixed camera's view), and a load through T3DModel that shows no
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kSample = V3DS_SAMPLE_DIR;

Bytes ReadAll(const fs::path& Path) {
  std::ifstream file(Path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads little-endian, so the bytes 0x4D 0x4D give 0x4D4D and 0x02 0x00 give 2. at() throws
// std::out_of_range past the end, so a short chunk fails the test instead of reading past the
// buffer.
uint16_t U16(const Bytes& B, size_t At) { return static_cast<uint16_t>(B.at(At) | B.at(At + 1) << 8); }
// Joins two little-endian halves: the bytes 03 00 00 00 give 3.
uint32_t U32(const Bytes& B, size_t At) { return U16(B, At) | static_cast<uint32_t>(U16(B, At + 2)) << 16; }
// memcpy of the assembled bits keeps the reinterpretation as a float well defined, where a pointer
// cast would not.
float F32(const Bytes& B, size_t At) {
  const uint32_t bits = U32(B, At);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
// Collects bytes up to the terminating zero; with no zero before the end, at() throws instead of
// running on.
std::string CString(const Bytes& B, size_t At) {
  std::string text;
  while (B.at(At) != 0) text += static_cast<char>(B[At++]);
  return text;
}

// One chunk: its ID, its data (after the 6-byte header) and, for the chunks
// that hold sub-chunks, those, parsed from where its own data ends.
struct TNode {
  uint16_t Id = 0;
  Bytes Data;
  std::vector<TNode> Children;
  // The first child with that ID, in file order, or nullptr when there is none.
  const TNode* Find(uint16_t ChildId) const {
    for (const TNode& child : Children) {
      if (child.Id == ChildId) return &child;
    }
    return nullptr;
  }
  // Every child with that ID, in file order; empty when none match.
  std::vector<const TNode*> All(uint16_t ChildId) const {
    std::vector<const TNode*> found;
    for (const TNode& child : Children) {
      if (child.Id == ChildId) found.push_back(&child);
    }
    return found;
  }
};

// Where a chunk's sub-chunks start within its data, or -1 when it has none.
long ChildrenStart(uint16_t Id, const Bytes& Data) {
  // The IDs listed hold only sub-chunks. 0x4000 starts with its zero-terminated name, so "Hull"
  // puts the sub-chunks at 5. 0x4120 starts with a 2-byte count and 8 bytes per face, so 12 faces
  // put them at 2 + 96 = 98. Any other ID is treated as a leaf whose data is not parsed further.
  switch (Id) {
    case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA041:
    case 0xA050: case 0xA052: case 0xA053: case 0xA084: case 0xA200: case 0x4100: case 0xB000: case 0xB002:
      return 0;
    case 0x4000:
      return static_cast<long>(CString(Data, 0).size() + 1);
    case 0x4120:
      return 2 + 8L * U16(Data, 0);
    default:
      return -1;
  }
}

// Each header is a 2-byte ID then a 4-byte length that counts the header itself. A bad header or
// length is reported and stops the walk, so it never reads outside [Begin, End). After such a stop
// the final check also fails, because at has not reached End.
std::vector<TNode> ParseChunks(const Bytes& B, size_t Begin, size_t End) {
  std::vector<TNode> nodes;
  size_t at = Begin;
  while (at < End) {
    EXPECT_LE(at + 6, End) << "a header runs past its parent's end";
    if (at + 6 > End) break;
    TNode node;
    node.Id = U16(B, at);
    const uint32_t length = U32(B, at + 2);
    EXPECT_GE(length, 6u);
    EXPECT_LE(at + length, End) << "chunk 0x" << std::hex << node.Id << " runs past its parent's end";
    if (length < 6 || at + length > End) break;
    // Data leaves out the 6-byte header, so child offsets and ChildrenStart's results are relative
    // to the data.
    node.Data.assign(B.begin() + static_cast<long>(at) + 6, B.begin() + static_cast<long>(at + length));
    const long start = ChildrenStart(node.Id, node.Data);
    if (start >= 0) node.Children = ParseChunks(node.Data, static_cast<size_t>(start), node.Data.size());
    nodes.push_back(std::move(node));
    // Steps by the whole length, header included, to the next sibling.
    at += length;
  }
  EXPECT_EQ(at, End) << "sub-chunks do not fill their parent";
  return nodes;
}

// Reads and parses the sample once per test. An ASSERT failing in SetUp skips the test body, so
// Editor is never null there.
class Sample : public ::testing::Test {
 protected:
  void SetUp() override {
    File = ReadAll(kSample / "corvane.3ds");
    ASSERT_GT(File.size(), 1000u) << "no sample model in " << kSample;
    const std::vector<TNode> top = ParseChunks(File, 0, File.size());
    ASSERT_EQ(top.size(), 1u);
    Main = top.front();
    ASSERT_EQ(Main.Id, 0x4D4D);
    Editor = Main.Find(0x3D3D);
    ASSERT_NE(Editor, nullptr);
  }
  Bytes File;
  TNode Main;
  const TNode* Editor = nullptr;
};

// Exactly three sub-chunks in this order: version (3), editor, then a keyframer that holds
// something.
TEST_F(Sample, MainChunkHoldsVersion3EditorAndKeyframer) {
  ASSERT_EQ(Main.Children.size(), 3u);
  EXPECT_EQ(Main.Children[0].Id, 0x0002);
  EXPECT_EQ(U32(Main.Children[0].Data, 0), 3u);
  EXPECT_EQ(Main.Children[1].Id, 0x3D3D);
  EXPECT_EQ(Main.Children[2].Id, 0xB000);
  EXPECT_FALSE(Main.Children[2].Children.empty());
  // The editor chunk's first sub-chunk is the mesh version.
  ASSERT_FALSE(Editor->Children.empty());
  EXPECT_EQ(Editor->Children.front().Id, 0x3D3E);
}

// Each colour chunk must hold two 3-byte colours (0x0011, then 0x0012). Each percentage chunk must
// hold one 0x0030 value of at most 100. Together the mapped materials must cover exactly the three
// extensions, compared in upper case as the file names them.
TEST_F(Sample, MaterialsHaveTwinColoursPercentagesAndTheThreeKindsOfMap) {
  const std::vector<const TNode*> materials = Editor->All(0xAFFF);
  ASSERT_GE(materials.size(), 3u);
  std::set<std::string> extensions;
  for (const TNode* material : materials) {
    const TNode* name = material->Find(0xA000);
    ASSERT_NE(name, nullptr);
    SCOPED_TRACE(CString(name->Data, 0));
    for (uint16_t colour : {0xA010, 0xA020, 0xA030}) {
      const TNode* chunk = material->Find(colour);
      ASSERT_NE(chunk, nullptr);
      ASSERT_EQ(chunk->Children.size(), 2u);
      EXPECT_EQ(chunk->Children[0].Id, 0x0011);
      EXPECT_EQ(chunk->Children[0].Data.size(), 3u);
      EXPECT_EQ(chunk->Children[1].Id, 0x0012);
      EXPECT_EQ(chunk->Children[1].Data.size(), 3u);
    }
    for (uint16_t percentage : {0xA040, 0xA050}) {
      const TNode* chunk = material->Find(percentage);
      ASSERT_NE(chunk, nullptr);
      ASSERT_EQ(chunk->Children.size(), 1u);
      EXPECT_EQ(chunk->Children[0].Id, 0x0030);
      EXPECT_LE(U16(chunk->Children[0].Data, 0), 100);
    }
    if (const TNode* map = material->Find(0xA200)) {
      const TNode* file = map->Find(0xA300);
      ASSERT_NE(file, nullptr);
      const std::string mapName = CString(file->Data, 0);
      // The last four characters, e.g. ".TGA" from "MAPS\STRIPES.TGA".
      std::string extension = mapName.substr(mapName.size() - 4);
      extensions.insert(extension);
      // Named the Windows way; found through the file layer's resolution.
      EXPECT_FALSE(fs::exists(kSample / mapName)) << mapName << " should need resolving";
      TDiskFileSystem disk;
      EXPECT_TRUE(disk.Exists((kSample / mapName).string())) << mapName;
    }
  }
  EXPECT_EQ(extensions, (std::set<std::string>{".BMP", ".JPG", ".TGA"}));
}

// Offsets 18, 22, 28 and 30 are the BMP header's width, height, bit depth and compression. Rows
// pad to 4 bytes, so a width of 129 gives 387 bytes, rounded up to 388 per row.
TEST_F(Sample, TextureFilesAreUncompressedBmpJpegAndRunLengthTga) {
  const Bytes bmp = ReadAll(kSample / "hull.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  const uint32_t width = U32(bmp, 18), height = U32(bmp, 22);
  EXPECT_EQ(U16(bmp, 28), 24);  // bits per pixel
  EXPECT_EQ(U32(bmp, 30), 0u);  // uncompressed
  EXPECT_NE(width % 4, 0u) << "a width that is not a multiple of 4 exercises row padding";
  EXPECT_EQ(bmp.size(), 54 + (width * 3 + 3) / 4 * 4 * height);
  EXPECT_GE(std::min(width, height), 64u);
  EXPECT_LE(std::max(width, height), 256u);

  const Bytes jpeg = ReadAll(kSample / "canopy.jpg");
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

  const Bytes tga = ReadAll(kSample / "maps" / "stripes.tga");
  ASSERT_GE(tga.size(), 18u);
  EXPECT_EQ(tga[1], 0);   // no colour map
  EXPECT_EQ(tga[2], 10);  // run-length encoded true-colour
  EXPECT_EQ(tga[16], 24);
  // Bytes 12 and 14 hold the TGA width and height.
  const size_t pixels = static_cast<size_t>(U16(tga, 12)) * U16(tga, 14);
  size_t produced = 0, at = 18;
  // A packet header's high bit marks a run: one 3-byte pixel repeated (low 7 bits + 1) times.
  // Otherwise that many raw pixels follow. For example, 0x85 is a run of 6 pixels in 3 bytes, and
  // 0x02 is 3 raw pixels in 9 bytes.
  while (produced < pixels) {
    ASSERT_LT(at, tga.size());
    const uint8_t header = tga[at++];
    const size_t count = (header & 0x7F) + 1u;
    at += header & 0x80 ? 3 : 3 * count;
    produced += count;
  }
  EXPECT_EQ(produced, pixels);
  // The packed data must be under a quarter of the 3 bytes per pixel that raw data would take.
  EXPECT_LT(at - 18, pixels * 3 / 4) << "run-length encoding should pack the stripes";
}

struct TV {
  double X, Y, Z;
};
TV Sub(TV A, TV B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TV Cross(TV A, TV B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }
double Dot(TV A, TV B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

TEST_F(Sample, ObjectsAreConsistentOutwardFacingAndInsideTheView) {
  const std::vector<const TNode*> objects = Editor->All(0x4000);
  ASSERT_GE(objects.size(), 5u);
  ASSERT_LE(objects.size(), 12u);
  std::set<std::string> materialNames;
  // Face lists below must name one of these materials.
  for (const TNode* material : Editor->All(0xAFFF)) materialNames.insert(CString(material->Find(0xA000)->Data, 0));

  std::set<std::string> names;
  TV lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  std::vector<TV> all;
  for (const TNode* object : objects) {
    const std::string name = CString(object->Data, 0);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "names are unique";
    const TNode* mesh = object->Find(0x4100);
    ASSERT_NE(mesh, nullptr);
    const TNode* vertexList = mesh->Find(0x4110);
    const TNode* uvList = mesh->Find(0x4140);
    const TNode* faceList = mesh->Find(0x4120);
    ASSERT_NE(vertexList, nullptr);
    ASSERT_NE(uvList, nullptr);
    ASSERT_NE(faceList, nullptr);
    const size_t vertexCount = U16(vertexList->Data, 0);
    // Three 4-byte floats per vertex after the count.
    ASSERT_EQ(vertexList->Data.size(), 2 + 12 * vertexCount);
    EXPECT_EQ(U16(uvList->Data, 0), vertexCount);
    // Two 4-byte floats per texture coordinate.
    ASSERT_EQ(uvList->Data.size(), 2 + 8 * vertexCount);
    // Y-up, as the viewer turns them: (x, y, z) -> (x, z, -y).
    std::vector<TV> vertices;
    for (size_t i = 0; i < vertexCount; ++i) {
      const size_t at = 2 + 12 * i;
      // Reads the file's y at offset 4 and z at offset 8, and places them as (x, z, -y).
      const TV v{F32(vertexList->Data, at), F32(vertexList->Data, at + 8), -F32(vertexList->Data, at + 4)};
      vertices.push_back(v);
      all.push_back(v);
      lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
      hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
    }
    const size_t faceCount = U16(faceList->Data, 0);
    ASSERT_GT(faceCount, 0u);
    // Material group and smoothing groups follow the face records.
    ASSERT_EQ(faceList->Children.size(), 2u);
    EXPECT_EQ(faceList->Children[0].Id, 0x4130);
    EXPECT_EQ(faceList->Children[1].Id, 0x4150);
    EXPECT_TRUE(materialNames.count(CString(faceList->Children[0].Data, 0)));
    // One 4-byte smoothing-group mask per face.
    EXPECT_EQ(faceList->Children[1].Data.size(), 4 * faceCount);

    // Signed volume seen from the part's middle: positive when the faces
    // are counter-clockwise seen from outside (the viewer's face normal, turned
    // back, points out). Flat parts have none.
    TV plo{1e9, 1e9, 1e9}, phi{-1e9, -1e9, -1e9};
    for (const TV& v : vertices) {
      plo = {std::min(plo.X, v.X), std::min(plo.Y, v.Y), std::min(plo.Z, v.Z)};
      phi = {std::max(phi.X, v.X), std::max(phi.Y, v.Y), std::max(phi.Z, v.Z)};
    }
    const TV middle{(plo.X + phi.X) / 2, (plo.Y + phi.Y) / 2, (plo.Z + phi.Z) / 2};
    double volume = 0;
    for (size_t f = 0; f < faceCount; ++f) {
      const size_t at = 2 + 8 * f;
      const uint16_t a = U16(faceList->Data, at), b = U16(faceList->Data, at + 2), c = U16(faceList->Data, at + 4);
      // Face indices must stay inside the vertex list before they are used to index vertices.
      ASSERT_LT(std::max({a, b, c}), vertexCount);
      const TV p0 = Sub(vertices[a], middle), p1 = Sub(vertices[b], middle), p2 = Sub(vertices[c], middle);
      // The signed volume of the tetrahedron from middle to the face. For a closed part these sum
      // to its volume wherever middle lies; measuring from the middle keeps the terms small.
      volume += Dot(p0, Cross(p1, p2)) / 6;
    }
    const double flatness = std::min({phi.X - plo.X, phi.Y - plo.Y, phi.Z - plo.Z});
    // A part whose smallest extent is 1 unit or less counts as flat, and its volume is not
    // checked.
    if (flatness > 1.0) {
      EXPECT_GT(volume, 0.0);
    }
  }

  // Centred near (0, 30, 0), some 40 to 90 units across.
  EXPECT_NEAR((lo.X + hi.X) / 2, 0.0, 5.0);
  EXPECT_NEAR((lo.Y + hi.Y) / 2, 30.0, 5.0);
  EXPECT_NEAR((lo.Z + hi.Z) / 2, 0.0, 5.0);
  const double across = std::max({hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z});
  EXPECT_GT(across, 40.0);
  EXPECT_LT(across, 90.0);
  // Through the fixed camera, with the window's aspect, every vertex is well
  // inside the picture and between the planes.
  const TV eye{0, 20, 120};
  // Builds the camera basis as gluLookAt does: f points from the eye to the target, s to the
  // right, u up.
  TV f = Sub(TV{0, 30, 0}, eye);
  const double fl = std::sqrt(Dot(f, f));
  f = {f.X / fl, f.Y / fl, f.Z / fl};
  TV s = Cross(f, TV{0, 1, 0});
  const double sl = std::sqrt(Dot(s, s));
  s = {s.X / sl, s.Y / sl, s.Z / sl};
  const TV u = Cross(s, f);
  // Half of a 45-degree vertical field of view; the aspect is 870 by 612, about 1.42.
  const double tanHalf = std::tan(22.5 * std::numbers::pi / 180), aspect = 870.0 / 612.0;
  for (const TV& v : all) {
    const TV d = Sub(v, eye);
    const double depth = Dot(d, f);
    ASSERT_GT(depth, 20.0);
    ASSERT_LT(depth, 250.0);
    // Each vertex's horizontal and vertical screen positions, as fractions of the half-width and
    // half-height, must stay under 0.9.
    EXPECT_LT(std::abs(Dot(d, s) / (depth * tanHalf * aspect)), 0.9);
    EXPECT_LT(std::abs(Dot(d, u) / (depth * tanHalf)), 0.9);
  }
}

// The sample through the model library, from the sample folder (OpenGL
// recorded): every object, in file order, and not one message.
TEST(SampleLoad, TheModelLoadsWithoutAnyMessage) {
  // The model is loaded by its bare file name, so the working folder must be the sample folder
  // while it loads.
  glrecord::Reset();
  TMessageRecorder messages;
  const fs::path previous = fs::current_path();
  fs::current_path(kSample);
  bool loaded = false;
  std::vector<std::string> names;
  {
    T3DModel model;
    loaded = model.LoadFromFile("corvane.3ds");
    for (int i = 0; i < model.ObjectCount(); ++i) names.push_back(model.Objects(i)->Name);
  }
  // The previous folder is restored before any check, so the tests that follow run from where they
  // started.
  fs::current_path(previous);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(names, (std::vector<std::string>{"Hull", "Cockpit", "WingL", "WingR", "EngineL", "EngineR", "Fin",
                                              "Exhausts"}));
  // GoogleTest streams the message only when the expectation fails, so front() is read only when
  // there is a message.
  EXPECT_TRUE(messages.Messages.empty()) << messages.Messages.front().Caption << ": " << messages.Messages.front().Text;
}

}  // namespace
