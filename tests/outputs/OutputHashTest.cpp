// What the loader and the authored scene make of many files, hashed and
// compared with the hashes recorded in outputs.txt: vertices as turned to Y
// up, bounding boxes, faces, texture coordinates and smooth normals bit for
// bit, and every array of the authored scene. Work that makes loading or
// building faster must leave all of it exactly as it was.
//
// The inputs: the sample, the sample cut short at many lengths, every kept
// fuzz input of the loader, generated meshes meant to reach the corners of
// the arithmetic (huge, tiny, subnormal, infinite and not-a-number
// coordinates, degenerate and out-of-range faces, objects of every size
// around a multiple of 16 vertices), and the real files Debian's
// assimp-testmodels and s3d-data install.
//
// A change meant to change these outputs records them anew:
//   V3DS_WRITE_OUTPUT_HASHES=tests/outputs/outputs.txt build/test/tests/outputs/output_hash_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

using chunkwriter::Bytes;

// FNV-1a, 64 bits: enough to tell outputs apart, and the same everywhere.
class THash {
 public:
  void Add(const void* Data, size_t Size) {
    const auto* bytes = static_cast<const uint8_t*>(Data);
    for (size_t i = 0; i < Size; ++i) Value = (Value ^ bytes[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void Add(const std::vector<T>& Items) {
    AddValue(static_cast<uint64_t>(Items.size()));
    Add(Items.data(), Items.size() * sizeof(T));
  }
  template <typename T>
  void AddValue(const T& Item) {
    Add(&Item, sizeof Item);
  }
  // Floats bit for bit, except that every not-a-number counts as one: which
  // of two not-a-number operands an operation passes on, and so the sign and
  // payload of the result, is the compiler's choice (a Debug and a Release
  // build of the same code differ there), and nothing reads them.
  void AddFloats(const float* Values, size_t Count) {
    AddValue(static_cast<uint64_t>(Count));
    for (size_t i = 0; i < Count; ++i) {
      const float value = std::isnan(Values[i]) ? std::numeric_limits<float>::quiet_NaN() : Values[i];
      Add(&value, sizeof value);
    }
  }
  void AddFloats(const std::vector<TVec3f>& Items) {
    static_assert(sizeof(TVec3f) == 3 * sizeof(float));
    AddFloats(reinterpret_cast<const float*>(Items.data()), Items.size() * 3);
  }
  void AddFloats(const std::vector<TTexCoord2f>& Items) {
    static_assert(sizeof(TTexCoord2f) == 2 * sizeof(float));
    AddFloats(reinterpret_cast<const float*>(Items.data()), Items.size() * 2);
  }
  void AddFloats(const TVec3f& Item) { AddFloats(&Item.X, 3); }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Value));
    return text;
  }

 private:
  uint64_t Value = 0xCBF29CE484222325ull;
};

std::string ModelHash(const T3DModel& Model) {
  THash hash;
  hash.AddValue(Model.ObjectCount());
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& object = *Model.Objects(i);
    hash.AddValue(object.VertexCount);
    hash.AddValue(object.FaceCount);
    hash.AddValue(object.TexCoordCount);
    hash.AddFloats(object.MaxPoint);
    hash.AddFloats(object.MinPoint);
    hash.AddFloats(object.Size);
    hash.AddFloats(object.Vertices);
    hash.AddFloats(object.Normals);
    hash.AddFloats(object.TexCoords);
    hash.Add(object.Faces);
    hash.Add(object.SmoothingGroups);
    hash.AddValue(object.HasSmoothing);
    hash.AddValue(object.MaterialGroups.size());
    for (const TMaterialGroup& group : object.MaterialGroups) hash.Add(group.Faces);
  }
  return hash.Hex();
}

std::string SceneHash(const TAuthoredScene& Scene) {
  THash hash;
  hash.AddValue(Scene.Objects.size());
  for (const TSceneObject& object : Scene.Objects) {
    hash.Add(object.FaceMaterial);
    hash.Add(object.Smoothing);
    hash.Add(object.FacePlace);
    hash.AddValue(object.Batches.size());
    for (const TSceneBatch& batch : object.Batches) {
      hash.AddValue(batch.Material);
      hash.AddValue(batch.FirstCorner);
      hash.AddValue(batch.CornerCount);
    }
    hash.AddValue(object.OpaqueBatches);
    // What every drawn corner shows.
    hash.AddValue(object.Indices.size());
    for (const uint32_t vertex : object.Indices) {
      const bool known = vertex < object.Positions.size() && vertex < object.Normals.size() && vertex < object.TexCoords.size();
      hash.AddValue(known);
      if (!known) continue;
      hash.AddFloats(object.Positions[vertex]);
      hash.AddFloats(object.Normals[vertex]);
      hash.AddFloats(&object.TexCoords[vertex].U, 2);
    }
    // Which corners share a drawing vertex depends on the normals' bits, and
    // not-a-number normals have bits of the compiler's choosing: the arrays
    // themselves are compared only where no normal is not a number.
    const bool anyNan = std::any_of(object.Normals.begin(), object.Normals.end(), [](const TVec3f& N) {
      return std::isnan(N.X) || std::isnan(N.Y) || std::isnan(N.Z);
    });
    hash.AddValue(anyNan);
    if (anyNan) continue;
    hash.AddFloats(object.Positions);
    hash.AddFloats(object.Normals);
    hash.AddFloats(object.TexCoords);
    hash.Add(object.SplitFrom);
    hash.Add(object.Indices);
  }
  return hash.Hex();
}

std::vector<uint8_t> ReadDisk(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small fixed generator, so the generated meshes are the same on every
// machine and with every standard library.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) : State(Seed) {}
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t N) { return static_cast<uint32_t>(Next() % N); }
  // Mostly ordinary coordinates, sometimes huge, tiny, subnormal, zero of
  // either sign, infinite or not a number.
  float Coordinate() {
    const uint32_t kind = Below(100);
    const float sign = Below(2) ? -1.0f : 1.0f;
    const float unit = static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24);
    if (kind < 70) return sign * (unit * 100.0f);
    if (kind < 78) return sign * std::ldexp(1.0f + unit, static_cast<int>(Below(120)) + 5);   // huge
    if (kind < 86) return sign * std::ldexp(1.0f + unit, -static_cast<int>(Below(120)) - 5);  // tiny
    if (kind < 90) return sign * std::ldexp(unit, -126 - static_cast<int>(Below(20)));        // subnormal
    if (kind < 94) return sign * 0.0f;
    if (kind < 97) return sign * std::numeric_limits<float>::infinity();
    uint32_t bits = 0x7FC00000u | static_cast<uint32_t>(Next() & 0x3FFFFF) | (Below(2) << 31);
    float nan;
    std::memcpy(&nan, &bits, 4);
    return nan;
  }

 private:
  uint64_t State;
};

// One object: VertexCount vertices (Wild: coordinates of every kind),
// FaceCount faces over them, some naming vertices the object lacks or one
// vertex twice, texture coordinates for most vertices, smoothing bits and
// two material groups.
Bytes GeneratedObject(TRandom& Random, const std::string& Name, uint16_t VertexCount, uint16_t FaceCount, bool Wild) {
  using namespace chunkwriter;
  std::vector<float> xyz;
  for (uint32_t v = 0; v < VertexCount; ++v) {
    for (int k = 0; k < 3; ++k) {
      xyz.push_back(Wild ? Random.Coordinate()
                         : static_cast<float>(Random.Below(2001)) * 0.01f - 10.0f + static_cast<float>(v % 7));
    }
  }
  std::vector<float> uv;
  for (uint32_t v = 0; v < VertexCount / 2 + 1u; ++v) {
    uv.push_back(static_cast<float>(Random.Below(1000)) / 999.0f);
    uv.push_back(static_cast<float>(Random.Below(1000)) / 999.0f);
  }
  std::vector<uint16_t> indices;
  Bytes smoothing;
  std::vector<uint16_t> groupA, groupB;
  const uint32_t span = VertexCount == 0 ? 1 : VertexCount;
  for (uint32_t f = 0; f < FaceCount; ++f) {
    const uint32_t near = Random.Below(span);
    for (int k = 0; k < 3; ++k) {
      const uint32_t kind = Random.Below(100);
      uint32_t index = (near + Random.Below(8)) % span;
      if (kind < 2) index = VertexCount + Random.Below(3);  // past the vertices
      if (kind >= 2 && kind < 5 && k > 0) index = indices.back();  // a vertex named twice
      indices.push_back(static_cast<uint16_t>(index));
    }
    const uint32_t bits = Random.Below(4) == 0 ? 0u : (1u << Random.Below(4)) | (Random.Below(3) == 0 ? 1u << Random.Below(32) : 0u);
    Append(smoothing, U32(bits));
    (Random.Below(3) == 0 ? groupB : groupA).push_back(static_cast<uint16_t>(f));
  }
  return NamedObject(Name, {Chunk(0x4100, {VertexList(xyz), TexCoordList(uv),
                                           FaceList(indices, {MaterialGroup("RED", groupA), MaterialGroup("GLASS", groupB),
                                                              Chunk(0x4150, smoothing)})})});
}

Bytes GeneratedModel(uint64_t Seed, const std::vector<uint16_t>& VertexCounts, bool Wild) {
  using namespace chunkwriter;
  TRandom random(Seed);
  Bytes editor = Chunk(0x3D3E, U32(3));
  Append(editor, Chunk(0xAFFF, {Chunk(0xA000, Str("RED")), Chunk(0xA020, {Color24(200, 10, 10)})}));
  Append(editor, Chunk(0xAFFF, {Chunk(0xA000, Str("GLASS")), Chunk(0xA020, {Color24(10, 10, 200)}),
                                Chunk(0xA050, {PercentInt(60)})}));
  int n = 0;
  for (const uint16_t count : VertexCounts) {
    const uint16_t faces = static_cast<uint16_t>(std::min<uint32_t>(65535u, count * 2u + 1u));
    Append(editor, GeneratedObject(random, "object" + std::to_string(n++), count, faces, Wild));
  }
  return Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)});
}

struct TInput {
  std::string Key;
  std::filesystem::path Disk;  // a file on disk, loaded from its folder
  Bytes Memory;                // or these bytes, served from memory
};

std::vector<TInput> Inputs() {
  std::vector<TInput> inputs;
  const std::filesystem::path sampleFile = V3DS_SAMPLE_DIR "/corvane.3ds";
  inputs.push_back({"sample/corvane.3ds", sampleFile, {}});
  const Bytes sample = ReadDisk(sampleFile);
  for (size_t length = 0; length < sample.size(); length += 397) {
    inputs.push_back({"cut/" + std::to_string(length), {}, Bytes(sample.begin(), sample.begin() + static_cast<long>(length))});
  }
  std::vector<uint16_t> small;
  for (uint16_t count = 0; count <= 40; ++count) small.push_back(count);
  inputs.push_back({"gen/small-ordinary", {}, GeneratedModel(1, small, false)});
  inputs.push_back({"gen/small-wild", {}, GeneratedModel(2, small, true)});
  inputs.push_back({"gen/large-ordinary", {}, GeneratedModel(3, {65535, 4099, 1023}, false)});
  inputs.push_back({"gen/large-wild", {}, GeneratedModel(4, {65535, 4097, 1025}, true)});
  const std::filesystem::path kept = V3DS_FUZZ_REGRESSIONS "/load_model";
  if (std::filesystem::is_directory(kept)) {
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      const Bytes bytes = ReadDisk(entry.path());
      const std::string text(bytes.begin(), bytes.end());
      const size_t at = std::min(text.find("#IMAGE#"), text.size());
      inputs.push_back({"fuzz/" + entry.path().filename().string(), {}, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at))});
    }
  }
  for (const char* folder : {"/usr/share/assimp/models/3DS", "/usr/share/assimp/models/invalid", "/usr/share/s3d/objs"}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
      if (entry.is_regular_file() && extension == ".3ds") inputs.push_back({"real" + entry.path().string(), entry.path(), {}});
    }
  }
  std::sort(inputs.begin(), inputs.end(), [](const TInput& A, const TInput& B) { return A.Key < B.Key; });
  return inputs;
}

// Loads one input (maps are looked for and not found; that changes no
// geometry) and hashes the model and its authored scene.
std::string Outputs(const TInput& Input) {
  TMemoryFiles files;
  if (Input.Disk.empty()) {
    files.Add("m.3ds", Input.Memory);
  } else {
    files.Add("m.3ds", ReadDisk(Input.Disk));
  }
  TMessageRecorder messages;
  T3DModel model;
  const bool loaded = model.LoadFromFile("m.3ds");
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  return std::string(loaded ? "loaded" : "refused") + " model=" + ModelHash(model) + " scene=" + SceneHash(scene);
}

std::map<std::string, std::string> Recorded() {
  std::map<std::string, std::string> table;
  std::ifstream in(V3DS_OUTPUT_HASHES);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
    table[line.substr(0, space)] = line.substr(space + 1);
  }
  return table;
}

TEST(OutputHashes, LoaderAndSceneOutputsAreAsRecorded) {
  glrecord::Reset();
  const std::vector<TInput> inputs = Inputs();
  std::map<std::string, std::string> now;
  for (const TInput& input : inputs) now[input.Key] = Outputs(input);

  if (const char* write = std::getenv("V3DS_WRITE_OUTPUT_HASHES")) {
    std::ofstream out(write);
    out << "# Outputs of the loader and the authored scene per input (see OutputHashTest.cpp).\n";
    for (const auto& [key, value] : now) out << key << ' ' << value << '\n';
    ASSERT_TRUE(out.good()) << "cannot write " << write;
    GTEST_SKIP() << "recorded " << now.size() << " inputs in " << write;
  }
  const std::map<std::string, std::string> recorded = Recorded();
  ASSERT_FALSE(recorded.empty()) << "no hashes recorded in " << V3DS_OUTPUT_HASHES;
  size_t compared = 0;
  for (const auto& [key, value] : now) {
    const auto found = recorded.find(key);
    if (found == recorded.end()) {
      // Fuzz inputs and real files come and go with the corpus and the
      // installed packages; the inputs made here must all be recorded.
      EXPECT_TRUE(key.rfind("fuzz/", 0) == 0 || key.rfind("real/", 0) == 0) << key << " has no recorded hashes";
      continue;
    }
    EXPECT_EQ(value, found->second) << key;
    ++compared;
  }
  EXPECT_GE(compared, 100u) << "too few inputs compared";
  std::printf("compared the outputs of %zu inputs\n", compared);
}

}  // namespace
