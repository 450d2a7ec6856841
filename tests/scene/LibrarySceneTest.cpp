// The authored scene taken from the headless library's load of a file:
// the same drawing arrays as a scene built from the walk, bit for bit, and
// an object whose arrays in the load do not fit the walk is built again.
#include <cmath>
#include <cstring>

#include "GlRecorder.h"
#include "LibraryScene.h"
#include "SceneFixtures.h"

namespace {

using namespace scenefixtures;

class SceneFromLoad : public SceneTest {
 protected:
  void SetUp() override { glrecord::Reset(); }
  // The walk into Model and the library's load of the same bytes.
  void LoadBoth(const Bytes& File) {
    ASSERT_TRUE(Load(File));
    ASSERT_EQ(v3ds::LoadMemory(File.data(), File.size(), {}, Library), v3ds::TResult::Success);
  }
  v3ds::TScene Library;
};

template <typename T>
bool SameBytes(const std::vector<T>& A, const std::vector<T>& B) {
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(T)) == 0);
}

void ExpectSameDrawing(const TSceneObject& Seen, const TSceneObject& Built) {
  EXPECT_EQ(Seen.Source, Built.Source);
  EXPECT_TRUE(SameBytes(Seen.Positions, Built.Positions));
  EXPECT_TRUE(SameBytes(Seen.Normals, Built.Normals));
  EXPECT_TRUE(SameBytes(Seen.TexCoords, Built.TexCoords));
  EXPECT_EQ(Seen.Indices, Built.Indices);
  ASSERT_EQ(Seen.Batches.size(), Built.Batches.size());
  for (size_t b = 0; b < Built.Batches.size(); ++b) {
    EXPECT_EQ(Seen.Batches[b].Material, Built.Batches[b].Material);
    EXPECT_EQ(Seen.Batches[b].FirstCorner, Built.Batches[b].FirstCorner);
    EXPECT_EQ(Seen.Batches[b].CornerCount, Built.Batches[b].CornerCount);
  }
  EXPECT_EQ(Seen.OpaqueBatches, Built.OpaqueBatches);
}

// A fan of Faces triangles around vertex 0, each face with its own bits
// (past 512 such sets the normals are summed another way).
Bytes Fan(const std::string& Name, uint32_t Faces, const Bytes& Group) {
  std::vector<float> xyz = {0, 0, 0};
  for (uint32_t i = 0; i <= Faces; ++i) {
    const double angle = 6.283185307179586 * i / (Faces + 1);
    xyz.insert(xyz.end(), {float(std::cos(angle)), float(std::sin(angle)), float((i * 37 % 11) / 10.0)});
  }
  std::vector<uint16_t> indices;
  std::vector<uint32_t> bits;
  for (uint32_t i = 1; i <= Faces; ++i) {
    indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
    bits.push_back(i % 50 == 7 ? 0 : i * 2654435761u | 1u << (i % 32));
  }
  return MeshObject(Name, xyz, indices, {Smoothing(bits), Group});
}

TEST_F(SceneFromLoad, TakesTheLoadsArraysBitForBitWithTheWalksMaterialsAndSources) {
  const Bytes file = Model3ds(
      {Material("Paint", {Diffuse24(200, 10, 10)}), Material("Glass", {Diffuse24(10, 10, 200), Transparency(60)}),
       MeshObject("fold", {0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 1}, {2, 0, 1, 0, 3, 1, 0, 2, 4},
                  {MaterialGroup("Glass", {1}), MaterialGroup("Paint", {0, 2}), Smoothing({1, 3, 0})}),
       Fan("fan", 700, MaterialGroup("Glass", {3, 4, 5})),
       MeshObject("plain", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {})});
  LoadBoth(file);
  const TAuthoredScene built = TAuthoredScene::Build(Model);
  const TAuthoredScene taken = SceneFromLibrary(Model, Library);
  ASSERT_EQ(taken.Objects.size(), 3u);
  ASSERT_EQ(taken.Materials.size(), built.Materials.size());
  for (size_t m = 0; m < built.Materials.size(); ++m) {
    EXPECT_EQ(taken.Materials[m].Name, built.Materials[m].Name);
    EXPECT_EQ(taken.Materials[m].Transparency, built.Materials[m].Transparency);
  }
  for (size_t i = 0; i < built.Objects.size(); ++i) {
    SCOPED_TRACE(built.Objects[i].Source->Name);
    ExpectSameDrawing(taken.Objects[i], built.Objects[i]);
    // Taken, not made again: a scene built here lists each face's material.
    EXPECT_TRUE(taken.Objects[i].FaceMaterial.empty());
  }
  EXPECT_EQ(taken.Objects[1].OpaqueBatches, 1u);  // the fan's glass faces come last
}

TEST_F(SceneFromLoad, AnObjectWhoseArraysDoNotFitTheWalkIsBuiltFromIt) {
  const Bytes file = Model3ds({MeshObject("a", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2}, {Smoothing({1, 2})}),
                               MeshObject("b", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {})});
  struct TRow {
    const char* Case;
    void (*Spoil)(v3ds::TScene&);
    bool Rebuilt[2];  // per object
  };
  const TRow rows[] = {
      {"an index past the vertices", [](v3ds::TScene& S) { S.Objects[0].Indices[4] = 1000; }, {true, false}},
      {"a batch past the indices", [](v3ds::TScene& S) { S.Objects[1].Batches[0].IndexCount = 6; }, {false, true}},
      {"a material the walk lacks", [](v3ds::TScene& S) { S.Objects[1].Batches[0].Material = 0; }, {false, true}},
      {"another name", [](v3ds::TScene& S) { S.Objects[0].Name = "c"; }, {true, false}},
      {"fewer vertices", [](v3ds::TScene& S) { S.Objects[1].Positions.resize(6); }, {false, true}},
      {"a normal missing", [](v3ds::TScene& S) { S.Objects[0].Normals.pop_back(); }, {true, false}},
      {"another object count", [](v3ds::TScene& S) { S.Objects.pop_back(); }, {true, true}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    LoadBoth(file);
    row.Spoil(Library);
    const TAuthoredScene built = TAuthoredScene::Build(Model);
    const TAuthoredScene taken = SceneFromLibrary(Model, Library);
    ASSERT_EQ(taken.Objects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      ExpectSameDrawing(taken.Objects[i], built.Objects[i]);
      EXPECT_EQ(!taken.Objects[i].FaceMaterial.empty(), row.Rebuilt[i]);
    }
  }
}

}  // namespace
