// The authored scene built from byte fixtures: corner normals by smoothing
// group, each face's material, batches and their indexed arrays, and the
// OpenGL calls that draw them, recorded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

#include "ModelFixtures.h"
#include "GlRecorder.h"
#include "SceneFixtures.h"

namespace {

using namespace scenefixtures;

// Two faces folded along the edge v0-v1: A faces +Z, B faces +X; C, at v0
// and v2, faces +Y. All three have the same area.
const std::vector<float> kFold = {0, 0, 0, /*v1*/ 0, 1, 0, /*v2*/ -1, 0, 0, /*v3*/ 0, 0, -1,
                                  /*v4 at v0*/ 0, 0, 0, /*v5 at v1*/ 0, 1, 0, /*v6*/ 0, 0, 1};
// The faces are listed as kFold vertex numbers, wound so that the counter-clockwise normals come
// out as the fold's comment says: A from (-1,0,0), (0,0,0), (0,1,0) gives (1,0,0)x(1,1,0) = +Z.
const std::vector<uint16_t> kFaceA = {2, 0, 1};
const std::vector<uint16_t> kFaceB = {0, 3, 1};
// Vertices 4 and 5 repeat the positions of 0 and 1, so this face shares no vertex index with A,
// though it touches A in space.
const std::vector<uint16_t> kFaceBApart = {4, 3, 5};  // B again, on vertices of its own
const std::vector<uint16_t> kFaceC = {0, 2, 6};

// One smoothing case: the faces to load, one bit mask per face, and the faces each corner must
// sum. Face numbers in Sums are positions in Faces. For example, in "bits 1|2 join both" A's first
// corner is at v2, where C (bits 3) shares bit 1 with A, so it sums {0, 2}.
struct TSmoothingRow {
  const char* Case;
  std::vector<std::vector<uint16_t>> Faces;
  std::vector<uint32_t> Bits;
  // Per face, per corner: the faces whose normals the corner's normal sums.
  std::vector<std::vector<std::set<int>>> Sums;
};

// Each test starts with an empty call record, so calls from earlier tests never show up in what a
// test inspects.
class SceneBuild : public SceneTest {
 protected:
  void SetUp() override { glrecord::Reset(); }
  TAuthoredScene Scene;
  // Loads the bytes into the fixture's model and replaces Scene with a fresh build. A failed
  // ASSERT here returns from this helper only, not from the calling test.
  void LoadAndBuild(const Bytes& File) {
    ASSERT_TRUE(Load(File));
    Scene = TAuthoredScene::Build(Model);
  }
};

TEST_F(SceneBuild, CornerNormalsFollowSmoothingGroups) {
  const TSmoothingRow rows[] = {
      {"group 0 faces sharing an edge keep it hard", {kFaceA, kFaceB}, {0, 0}, {{{0}, {0}, {0}}, {{1}, {1}, {1}}}},
      {"one group sharing vertex indices is smooth", {kFaceA, kFaceB}, {1, 1},
       {{{0}, {0, 1}, {0, 1}}, {{0, 1}, {1}, {0, 1}}}},
      {"same positions, other indices: never merged", {kFaceA, kFaceBApart}, {1, 1}, {{{0}, {0}, {0}}, {{1}, {1}, {1}}}},
      {"bit 1 and bit 2 stay apart", {kFaceA, kFaceB}, {1, 2}, {{{0}, {0}, {0}}, {{1}, {1}, {1}}}},
      {"bits 1|2 join both", {kFaceA, kFaceB, kFaceC}, {1, 2, 3},
       {{{0, 2}, {0, 2}, {0}}, {{1, 2}, {1}, {1}}, {{0, 1, 2}, {0, 2}, {2}}}},
      {"a group 0 face is not summed into its neighbours", {kFaceA, kFaceB}, {1, 0},
       {{{0}, {0}, {0}}, {{1}, {1}, {1}}}},
  };
  // Every row loads all seven kFold vertices, even those its faces never name, so the source
  // object always has seven own vertices.
  for (const TSmoothingRow& row : rows) {
    SCOPED_TRACE(row.Case);
    std::vector<uint16_t> indices;
    for (const auto& face : row.Faces) indices.insert(indices.end(), face.begin(), face.end());
    // A smoothing chunk is always written here, even when every mask is 0, so HasSmoothing must be
    // true for each row.
    LoadAndBuild(Model3ds({MeshObject("o", kFold, indices, {Smoothing(row.Bits)})}));
    const T3DObject& source = *Model.Objects(0);
    const TSceneObject& object = Scene.Objects.at(0);
    EXPECT_TRUE(object.HasSmoothing);
    EXPECT_EQ(object.Smoothing, row.Bits);
    // One normal per corner, at f * 3 + k, which the size check below relies on.
    const std::vector<TVec3f> cornerNormals = CornerNormals(object);
    ASSERT_EQ(cornerNormals.size(), row.Faces.size() * 3);
    // Reference face normals are computed in double from the loaded vertices, not from kFold, so
    // they are in the loader's axes.
    std::vector<TDouble3> faceNormals;
    for (const TFace3& face : source.Faces) {
      faceNormals.push_back(FaceNormal(source.Vertices[face.A], source.Vertices[face.B], source.Vertices[face.C]));
    }
    for (size_t f = 0; f < row.Faces.size(); ++f) {
      for (size_t k = 0; k < 3; ++k) {
        TDouble3 sum;
        for (const int g : row.Sums[f][k]) {
          sum = {sum.X + faceNormals[g].X, sum.Y + faceNormals[g].Y, sum.Z + faceNormals[g].Z};
        }
        // The built normal must match the unit sum of exactly the faces listed in the row, within
        // 1e-6 per component.
        EXPECT_TRUE(NearVec(cornerNormals[f * 3 + k], Unit(sum), 1e-6)) << "face " << f << " corner " << k;
      }
    }
    // Without the loader's normals to take, the same normals are made here.
    Model.Objects(0)->Normals.clear();
    // The rebuild must give the same floats bit for bit, not merely close ones, because every
    // component is compared with EXPECT_EQ.
    const TAuthoredScene rebuilt = TAuthoredScene::Build(Model);
    const std::vector<TVec3f> made = CornerNormals(rebuilt.Objects[0]);
    for (size_t c = 0; c < cornerNormals.size(); ++c) {
      EXPECT_EQ(made[c].X, cornerNormals[c].X) << "corner " << c;
      EXPECT_EQ(made[c].Y, cornerNormals[c].Y) << "corner " << c;
      EXPECT_EQ(made[c].Z, cornerNormals[c].Z) << "corner " << c;
    }
    // Built with tails, the object keeps only the drawing vertices added past
    // its own in Positions and TexCoords, their normals apart from the own
    // vertices' in AddedNormals, and everything else the same.
    const auto own = static_cast<std::ptrdiff_t>(source.Vertices.size());
    // A zero size returns before memcmp, because an empty vector's data() may be null and memcmp
    // must not get a null pointer.
    const auto sameBytes = [](const void* A, const void* B, size_t Size) {
      return Size == 0 || std::memcmp(A, B, Size) == 0;
    };
    // A tails object must equal the whole object in indices and split list. Its Normals must hold
    // exactly the own vertices' normals, and AddedNormals the rest in order. Positions and
    // TexCoords hold only the added entries, equal to the whole object's from index own on.
    const auto sameAsWhole = [&](const TSceneObject& tail, const TSceneObject& whole) {
      EXPECT_EQ(tail.Indices, whole.Indices);
      EXPECT_EQ(tail.SplitFrom, whole.SplitFrom);
      ASSERT_EQ(tail.Normals.size(), static_cast<size_t>(own));
      ASSERT_EQ(tail.Normals.size() + tail.AddedNormals.size(), whole.Normals.size());
      EXPECT_TRUE(sameBytes(tail.Normals.data(), whole.Normals.data(), tail.Normals.size() * sizeof(TVec3f)));
      EXPECT_TRUE(sameBytes(tail.AddedNormals.data(), whole.Normals.data() + own,
                            tail.AddedNormals.size() * sizeof(TVec3f)));
      ASSERT_EQ(tail.Positions.size(), whole.SplitFrom.size());
      ASSERT_EQ(tail.TexCoords.size(), whole.SplitFrom.size());
      EXPECT_TRUE(sameBytes(tail.Positions.data(), whole.Positions.data() + own, tail.Positions.size() * sizeof(TVec3f)));
      EXPECT_TRUE(
          sameBytes(tail.TexCoords.data(), whole.TexCoords.data() + own, tail.TexCoords.size() * sizeof(TTexCoord2f)));
    };
    {
      SCOPED_TRACE("tails, normals made by the build");
      // Both sides here are built from the model whose loader normals were cleared above.
      sameAsWhole(TAuthoredScene::BuildTails(Model).Objects.at(0), rebuilt.Objects.at(0));
    }
    {
      // With the loader's normals, tails take them out of the model.
      SCOPED_TRACE("tails, the loader's normals");
      T3DModel loaded;
      // Reloading gives a model whose objects still carry the loader's normals, which the original
      // Model no longer has.
      ASSERT_TRUE(loaded.LoadFromFile("model.3ds"));  // the same file, still in Files
      ASSERT_EQ(loaded.Objects(0)->Normals.size(), source.Vertices.size());
      const TAuthoredScene tails = TAuthoredScene::BuildTails(loaded);
      // BuildTails moves the loader's normals out of the model, so the loaded object's list is
      // empty afterwards; the result is compared with the first build, which used those normals.
      EXPECT_TRUE(loaded.Objects(0)->Normals.empty());
      sameAsWhole(tails.Objects.at(0), object);
    }
    // Corners at one vertex with equal normals share a drawing vertex; every
    // drawing vertex repeats the position of the vertex it was made from.
    std::set<std::pair<uint32_t, std::tuple<float, float, float>>> distinct;
    for (size_t f = 0; f < row.Faces.size(); ++f) {
      const uint32_t named[3] = {source.Faces[f].A, source.Faces[f].B, source.Faces[f].C};
      for (size_t k = 0; k < 3; ++k) {
        const TVec3f& n = cornerNormals[f * 3 + k];
        distinct.insert({named[k], {n.X, n.Y, n.Z}});
        // The drawing index of each corner must map back to the source vertex the face names, and
        // carry that vertex's position.
        const uint32_t drawn = object.Indices.at(f * 3 + k);
        EXPECT_EQ(object.SourceVertex(drawn), named[k]);
        EXPECT_EQ(object.Positions.at(drawn).X, source.Vertices[named[k]].X);
        EXPECT_EQ(object.Positions.at(drawn).Y, source.Vertices[named[k]].Y);
      }
    }
    // Drawing vertices are the own ones followed by one per split. In the group 0 row, A and B
    // both use v0 and v1 with different normals, so two vertices are added.
    EXPECT_EQ(object.Positions.size(), source.Vertices.size() + object.SplitFrom.size());
    std::set<uint32_t> used(object.Indices.begin(), object.Indices.end());
    // Equal counts mean corners at one vertex with equal normals share a drawing vertex, and
    // unequal ones never do. With one group over A and B: v2, v0, v1 and v3 give 4 distinct pairs
    // and 4 drawing vertices.
    EXPECT_EQ(used.size(), distinct.size());
  }
}

// Three faces with no smoothing chunk: the object reports HasSmoothing false and a zero mask per
// face, yet corners are not flat.
TEST_F(SceneBuild, WithoutASmoothingChunkCornersTakeTheLoadersNormals) {
  LoadAndBuild(Model3ds({MeshObject("o", kFold, {2, 0, 1, 0, 3, 1, 0, 2, 6}, {})}));
  const T3DObject& source = *Model.Objects(0);
  const TSceneObject& object = Scene.Objects.at(0);
  EXPECT_FALSE(object.HasSmoothing);
  // The mask list still has one entry per face when the file has no smoothing chunk.
  EXPECT_EQ(object.Smoothing, (std::vector<uint32_t>{0, 0, 0}));
  for (size_t f = 0; f < source.Faces.size(); ++f) {
    const uint32_t corners[3] = {source.Faces[f].A, source.Faces[f].B, source.Faces[f].C};
    for (size_t k = 0; k < 3; ++k) {
      const TVec3f seen = object.CornerNormal(f, k);
      // The loader's normals are per vertex, so each corner takes the normal of the vertex it
      // names, exactly.
      const TVec3f& loader = source.Normals[corners[k]];
      EXPECT_EQ(seen.X, loader.X);
      EXPECT_EQ(seen.Y, loader.Y);
      EXPECT_EQ(seen.Z, loader.Z);
    }
  }
}

TEST_F(SceneBuild, WithoutTheLoadersNormalsTheSameNormalsAreMadeHere) {
  // An object filled by hand has no normals of the loader's to take.
  LoadAndBuild(Model3ds({MeshObject("o", kFold, {2, 0, 1, 0, 3, 1, 0, 2, 6}, {})}));
  const std::vector<TVec3f> loaders = CornerNormals(Scene.Objects.at(0));
  Model.Objects(0)->Normals.clear();
  // Rebuilding after clearing the loader's normals must reproduce them bit for bit in every
  // corner.
  const TAuthoredScene rebuilt = TAuthoredScene::Build(Model);
  const std::vector<TVec3f> made = CornerNormals(rebuilt.Objects.at(0));
  ASSERT_EQ(made.size(), loaders.size());
  for (size_t c = 0; c < made.size(); ++c) {
    EXPECT_EQ(made[c].X, loaders[c].X) << "corner " << c;
    EXPECT_EQ(made[c].Y, loaders[c].Y) << "corner " << c;
    EXPECT_EQ(made[c].Z, loaders[c].Z) << "corner " << c;
  }
}

// When every face has the same bit, every face at a vertex joins, so the result must equal the
// loader's per-vertex normals exactly, as without a chunk.
TEST_F(SceneBuild, OneSmoothingGroupForAllGivesTheLoadersNormalsBitForBit) {
  LoadAndBuild(Model3ds({MeshObject("o", kFold, {2, 0, 1, 0, 3, 1, 0, 2, 6}, {Smoothing({4, 4, 4})})}));
  const T3DObject& source = *Model.Objects(0);
  const TSceneObject& object = Scene.Objects.at(0);
  for (size_t f = 0; f < source.Faces.size(); ++f) {
    const uint32_t corners[3] = {source.Faces[f].A, source.Faces[f].B, source.Faces[f].C};
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(object.CornerNormal(f, k).X, source.Normals[corners[k]].X);
      EXPECT_EQ(object.CornerNormal(f, k).Y, source.Normals[corners[k]].Y);
      EXPECT_EQ(object.CornerNormal(f, k).Z, source.Normals[corners[k]].Z);
    }
  }
}

// Six faces: 0-2 in groups, 3 in none, 4 in a group whose material comes
// after the object, 5 names a vertex the object does not have.
Bytes MaterialsFixture() {
  // Four vertices of a unit square. Face 5 names vertex 99, which the object does not have.
  const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // Face 4 is listed by Late, which is defined after the object. Face 500 does not exist, and
  // Nowhere names no material.
  const Bytes object =
      MeshObject("o", quad, {0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3, 0, 1, 2, 0, 1, 99},
                 {MaterialGroup("Red", {0, 1, 2, 5}), MaterialGroup("Glass", {1}), MaterialGroup("Nowhere", {2}),
                  MaterialGroup("Late", {4, 500})});
  // Red appears twice, so the scene must keep both entries and resolve the name to the first.
  return Model3ds({Material("Red", {Diffuse24(255, 0, 0)}), Material("Glass", {Diffuse24(0, 0, 255), Transparency(40)}),
                   object, Material("Late", {Diffuse24(0, 255, 0)}), Material("Red", {Diffuse24(9, 9, 9)})});
}

// Face 0 is only in Red. Face 1 is in Red then Glass, so it takes Glass. Face 2 ends in Nowhere,
// which gives no material, and face 3 is in no group: both get -1. Face 4 takes Late, and face 5
// Red.
TEST_F(SceneBuild, EachFaceTakesTheLastGroupThatListsIt) {
  LoadAndBuild(MaterialsFixture());
  // Red, Glass, Late and the second Red: duplicates are kept in file order.
  ASSERT_EQ(Scene.Materials.size(), 4u);
  const TSceneObject& object = Scene.Objects.at(0);
  EXPECT_EQ(object.FaceMaterial, (std::vector<int32_t>{0, 1, -1, -1, 2, 0}));
  // 255 in the first Red gives 1.0; the later Red's 9 would not.
  EXPECT_EQ(Scene.Materials[0].Diffuse.R, 1.0f) << "the first material of a name";
  // Transparency holds the opacity: a transparency of 40 becomes 1 - 0.40 = 0.6.
  EXPECT_FLOAT_EQ(Scene.Materials[1].Transparency, 0.6f);
  EXPECT_EQ(Scene.Materials[0].Transparency, 1.0f) << "no transparency chunk: opaque";
}

// The default material carries OpenGL's own default material values: ambient 0.2, diffuse 0.8, no
// specular and no shininess.
TEST_F(SceneBuild, TheDefaultMaterialIsOpenGLsOwn) {
  LoadAndBuild(MaterialsFixture());
  const TSceneMaterial& material = Scene.MaterialAt(-1);
  // Material -1 is the scene's DefaultMaterial object itself, not a copy.
  EXPECT_EQ(&material, &Scene.DefaultMaterial);
  EXPECT_TRUE(material.Name.empty());
  EXPECT_FLOAT_EQ(material.Ambient.R, 0.2f);
  EXPECT_FLOAT_EQ(material.Ambient.B, 0.2f);
  EXPECT_FLOAT_EQ(material.Diffuse.G, 0.8f);
  EXPECT_FLOAT_EQ(material.Diffuse.A, 1.0f);
  EXPECT_EQ(material.Specular.R, 0.0f);
  EXPECT_EQ(material.Shininess, 0.0f);
  EXPECT_EQ(material.Transparency, 1.0f);
  EXPECT_FALSE(material.HasTexture);
}

// Face 5 cannot be drawn, so only five faces are placed in batches.
TEST_F(SceneBuild, BatchesPutOpaqueFirstAndLeaveOutFacesWithoutVertices) {
  LoadAndBuild(MaterialsFixture());
  const T3DObject& source = *Model.Objects(0);
  const TSceneObject& object = Scene.Objects.at(0);
  ASSERT_EQ(object.Batches.size(), 4u);
  // Red has face 0, the default batch faces 2 and 3, and Late face 4, all opaque. Glass, with face
  // 1, comes last as the only blended batch. Each face gives 3 corners.
  const int32_t materials[] = {0, -1, 2, 1};
  const uint32_t corners[] = {3, 6, 3, 3};
  uint32_t first = 0;
  for (size_t b = 0; b < 4; ++b) {
    EXPECT_EQ(object.Batches[b].Material, materials[b]) << "batch " << b;
    EXPECT_EQ(object.Batches[b].FirstCorner, first);
    EXPECT_EQ(object.Batches[b].CornerCount, corners[b]);
    first += corners[b];
  }
  // The first three batches are opaque; batches from OpaqueBatches on are drawn blended.
  EXPECT_EQ(object.OpaqueBatches, 3u);
  // The indices: the default batch holds faces 2 and 3, in face order. No
  // smoothing chunk: every corner is drawn as its own vertex.
  EXPECT_EQ(object.Indices, (std::vector<uint32_t>{0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 1, 2, 0, 2, 3}));
  // FacePlace gives each face's position in draw order: face 1 (Glass) is drawn fifth, and face 5
  // is never drawn.
  EXPECT_EQ(object.FacePlace, (std::vector<uint32_t>{0, 4, 1, 2, 3, TSceneObject::kNotDrawn}));
  // Without a smoothing chunk no vertex is split, so each array has one entry per own vertex.
  EXPECT_TRUE(object.SplitFrom.empty());
  ASSERT_EQ(object.Positions.size(), 4u);
  ASSERT_EQ(object.Normals.size(), 4u);
  ASSERT_EQ(object.TexCoords.size(), 4u);
  for (size_t v = 0; v < 4; ++v) {
    EXPECT_EQ(object.Positions[v].X, source.Vertices[v].X);
    EXPECT_EQ(object.Positions[v].Y, source.Vertices[v].Y);
    EXPECT_EQ(object.Normals[v].Z, source.Normals[v].Z);
    EXPECT_EQ(object.TexCoords[v].U, 0.0f) << "no texture coordinates: (0, 0)";
  }
  // A face that is not drawn reports a zero corner normal.
  EXPECT_EQ(object.CornerNormal(5, 0).Z, 0.0f) << "a face not drawn";
  // Face 1's third corner names vertex 3, so it carries vertex 3's loader normal.
  EXPECT_EQ(object.CornerNormal(1, 2).Z, source.Normals[3].Z);
}

// A large model's objects are built side by side on several threads: each
// must come out exactly as the same object built alone.
TEST_F(SceneBuild, ALargeModelsObjectsEqualTheSameObjectsBuiltAlone) {
  // A 256 x 129 grid, 65280 faces: smoothing bits change every 4096 faces
  // and every 97th face is flat, so vertices of their own are added.
  std::vector<float> xyz;
  std::vector<uint16_t> faces;
  std::vector<uint32_t> bits;
  // 256 * 129 = 33024 vertices, all reachable by the 16-bit indices written to the file; 255 * 128
  // squares of two faces give 65280 faces.
  const int columns = 256, rows = 129;
  for (int r = 0; r < rows; ++r) {
    // The height, (r * 7 + c * 3) % 5, varies so that neighbouring face normals differ.
    for (int c = 0; c < columns; ++c) xyz.insert(xyz.end(), {float(c), float((r * 7 + c * 3) % 5), float(r)});
  }
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const auto at = [&](int R, int C) { return static_cast<uint16_t>(R * columns + C); };
      faces.insert(faces.end(), {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
    }
  }
  // f / 4096 runs from 0 to 15 here, so only the low 16 bits are used. Faces 0, 97, 194 and so on
  // have no bits.
  for (size_t f = 0; f < faces.size() / 3; ++f) bits.push_back(f % 97 == 0 ? 0 : 1u << (f / 4096 % 32));
  const Bytes object = MeshObject("grid", xyz, faces, {Smoothing(bits)});
  LoadAndBuild(Model3ds({object}));
  const TSceneObject alone = Scene.Objects.at(0);
  // The single build must already have split vertices, or the comparison below would not test
  // them.
  ASSERT_FALSE(alone.SplitFrom.empty());
  // The same object bytes three times: each copy must come out byte for byte like the one built
  // alone.
  LoadAndBuild(Model3ds({object, object, object}));
  ASSERT_EQ(Scene.Objects.size(), 3u);
  for (const TSceneObject& built : Scene.Objects) {
    EXPECT_EQ(built.Indices, alone.Indices);
    EXPECT_EQ(built.SplitFrom, alone.SplitFrom);
    ASSERT_EQ(built.Normals.size(), alone.Normals.size());
    EXPECT_EQ(std::memcmp(built.Normals.data(), alone.Normals.data(), alone.Normals.size() * sizeof(TVec3f)), 0);
    EXPECT_EQ(std::memcmp(built.Positions.data(), alone.Positions.data(), alone.Positions.size() * sizeof(TVec3f)), 0);
    // The grid names no material, so all its corners fall in one default batch.
    ASSERT_EQ(built.Batches.size(), 1u);
    EXPECT_EQ(built.Batches[0].CornerCount, faces.size());
  }
}

TEST_F(SceneBuild, ManySmoothingSetsAroundOneVertexStillSumEveryFaceSharingABit) {
  // A fan of 1200 faces around vertex 0, each with smoothing bits of its own
  // (far more sets than are summed one by one), with some flat faces: every
  // corner sums the faces at its vertex that share a bit with its face, and
  // corners at one vertex with equal normals share a drawing vertex.
  struct TMaskRow {
    const char* Case;
    uint32_t (*Mask)(uint32_t Face);
  };
  // Both masks are nonzero for every face: the first ORs in bit f % 32, and the second sets one to
  // three bits taken from a multiplicative hash of the face number.
  const TMaskRow rows[] = {
      {"masks of 32 spread bits: few share no bit", [](uint32_t f) { return (f + 1) * 2654435761u | 1u << (f % 32); }},
      {"masks of three bits: most share none", [](uint32_t f) {
         const uint32_t h = (f + 1) * 2654435761u;
         return 1u << (h >> 5 & 31) | 1u << (h >> 10 & 31) | 1u << (h >> 15 & 31);
       }},
  };
  // The rim has fan + 1 points spread over less than a full turn, so face i is {0, i, i + 1}, and
  // the first and last faces do not meet.
  const uint32_t fan = 1200;
  std::vector<float> xyz = {0, 0, 0};
  for (uint32_t i = 0; i <= fan; ++i) {
    // Heights vary with (i * 37 % 11) / 10, so the faces around vertex 0 are not coplanar.
    const double angle = 6.283185307179586 * i / (fan + 1);
    xyz.insert(xyz.end(), {float(std::cos(angle)), float(std::sin(angle)), float((i * 37 % 11) / 10.0)});
  }
  std::vector<uint16_t> indices;
  for (uint32_t i = 1; i <= fan; ++i) indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
  for (const TMaskRow& row : rows) {
    SCOPED_TRACE(row.Case);
    std::vector<uint32_t> bits;
    // Faces 7, 57, 107 and so on get no bits, so they stay flat.
    for (uint32_t f = 0; f < fan; ++f) bits.push_back(f % 50 == 7 ? 0 : row.Mask(f));
    LoadAndBuild(Model3ds({MeshObject("o", xyz, indices, {Smoothing(bits)})}));
    const T3DObject& source = *Model.Objects(0);
    const TSceneObject& object = Scene.Objects.at(0);
    const std::vector<TVec3f> cornerNormals = CornerNormals(object);
    ASSERT_EQ(cornerNormals.size(), size_t{fan} * 3);
    std::vector<TDouble3> faceNormals;
    for (const TFace3& face : source.Faces) {
      faceNormals.push_back(FaceNormal(source.Vertices[face.A], source.Vertices[face.B], source.Vertices[face.C]));
    }
    std::set<std::pair<uint32_t, std::tuple<float, float, float>>> distinct;
    for (uint32_t f = 0; f < fan; ++f) {
      const uint32_t named[3] = {source.Faces[f].A, source.Faces[f].B, source.Faces[f].C};
      for (int k = 0; k < 3; ++k) {
        TDouble3 sum;
        // The reference scans every face for every corner, not the loader's vertex lists, so it
        // does not share any shortcut the build takes.
        for (uint32_t g = 0; g < fan; ++g) {
          const bool atVertex = source.Faces[g].A == named[k] || source.Faces[g].B == named[k] ||
                                source.Faces[g].C == named[k];
          // A face always sums itself. A flat face, with mask 0, shares no bit with any face, so
          // it neither sums nor is summed by others.
          if (g == f || (atVertex && (bits[g] & bits[f]) != 0)) {
            sum = {sum.X + faceNormals[g].X, sum.Y + faceNormals[g].Y, sum.Z + faceNormals[g].Z};
          }
        }
        const TVec3f& n = cornerNormals[f * 3 + k];
        EXPECT_TRUE(NearVec(n, Unit(sum), 1e-6)) << "face " << f << " corner " << k;
        distinct.insert({named[k], {n.X, n.Y, n.Z}});
        EXPECT_EQ(object.SourceVertex(object.Indices.at(f * 3 + k)), named[k]);
      }
    }
    // As in the fold cases, distinct drawing vertices must match distinct (vertex, normal) pairs
    // exactly.
    std::set<uint32_t> used(object.Indices.begin(), object.Indices.end());
    EXPECT_EQ(used.size(), distinct.size());
  }
}

TEST_F(SceneBuild, AnEmptyModelBuildsAndDrawsNothing) {
  // The fixture's model has never been loaded, so it holds no objects and no materials.
  const TAuthoredScene scene = TAuthoredScene::Build(Model);
  EXPECT_TRUE(scene.Objects.empty());
  EXPECT_TRUE(scene.Materials.empty());
  // Drawing an empty scene must issue no draw call at all.
  scene.Draw();
  EXPECT_EQ(std::count_if(glrecord::Calls().begin(), glrecord::Calls().end(),
                          [](const std::string& call) { return call.rfind("glDrawElements", 0) == 0; }),
            0);
}

// Index of the first call at or after From that starts with Prefix.
size_t Find(const std::vector<std::string>& Calls, const std::string& Prefix, size_t From = 0) {
  // rfind at position 0 is a prefix test on the recorded call text.
  for (size_t i = From; i < Calls.size(); ++i) {
    if (Calls[i].rfind(Prefix, 0) == 0) return i;
  }
  // Not found returns the size, so comparing a result against Calls.size() is a check that the
  // call was found.
  return Calls.size();
}

TEST_F(SceneBuild, DrawsOneCallPerBatchOpaqueObjectsFirstThenBlended) {
  // Four vertices; face {1, 3, 2} uses the fourth. Glass has only a transparency chunk.
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  LoadAndBuild(Model3ds({Material("Red", {Diffuse24(255, 0, 0)}), Material("Glass", {Transparency(50)}),
                         MeshObject("first", tri, {0, 1, 2, 1, 3, 2}, {MaterialGroup("Glass", {0}), MaterialGroup("Red", {1})}),
                         MeshObject("second", tri, {0, 1, 2}, {MaterialGroup("Red", {0})})}));
  glrecord::Reset();
  Scene.Draw();
  const std::vector<std::string>& calls = glrecord::Calls();
  // The first object's Red batch is drawn first, and the second object's Red batch after it. Both
  // opaque batches come before the first object's Glass batch, so objects do not draw their
  // batches together.
  const size_t draw1 = Find(calls, "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, [1, 3, 2])");
  const size_t draw2 = Find(calls, "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, [0, 1, 2])", draw1 + 1);
  // Blending and the disabled depth mask begin only after every opaque batch, and the depth mask
  // is turned back on after the blended batch.
  const size_t blend = Find(calls, "glEnable(GL_BLEND)");
  const size_t depthOff = Find(calls, "glDepthMask(0)");
  const size_t draw3 = Find(calls, "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, [0, 1, 2])", draw2 + 1);
  const size_t depthOn = Find(calls, "glDepthMask(1)");
  ASSERT_LT(depthOn, calls.size());
  EXPECT_LT(draw1, draw2);
  EXPECT_LT(draw2, blend);
  EXPECT_LT(blend, depthOff);
  EXPECT_LT(depthOff, draw3);
  EXPECT_LT(draw3, depthOn);
  // A one-sided glass shows its front faces only; culling ends with the pass.
  const size_t cull = Find(calls, "glEnable(GL_CULL_FACE)", depthOff);
  EXPECT_LT(cull, draw3);
  // The first culling call of the whole record is the one in the blended pass.
  EXPECT_EQ(Find(calls, "glEnable(GL_CULL_FACE)"), cull) << "opaque batches are not culled";
  EXPECT_LT(Find(calls, "glDisable(GL_CULL_FACE)", draw3), depthOn);
  // The blend function follows blending's enable immediately.
  EXPECT_EQ(Find(calls, "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"), blend + 1);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glDrawElements", 0) == 0; }),
            3);
  EXPECT_EQ(Find(calls, "glBegin"), calls.size()) << "no immediate mode";
  EXPECT_EQ(Find(calls, "glVertex3f"), calls.size());
  // The glass batch's alpha is its transparency value.
  const size_t glass = Find(calls, "glMaterialfv(GL_FRONT, GL_DIFFUSE", depthOff);
  // Glass has a transparency of 50, so its alpha is 0.5; with no diffuse chunk its colour is 0.
  EXPECT_EQ(calls.at(glass), "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0, 0, 0, 0.5])");
  // No texture: no texture coordinates fetched.
  EXPECT_EQ(Find(calls, "glEnableClientState(GL_TEXTURE_COORD_ARRAY)"), calls.size());
  // The corners drawn are the arrays' own, through the indices: 9 of them,
  // the red face of the first object first.
  const auto& corners = glrecord::ArrayCorners();
  // Three draws of three corners each, read through the bound arrays and the indices. The first
  // corner is vertex 1 at (1,0,0) with a +Z normal.
  ASSERT_EQ(corners.size(), 9u);
  EXPECT_EQ(corners[0].Position[0], 1.0f);
  EXPECT_EQ(corners[0].Normal[2], 1.0f);
  // Every matrix push and name push made while drawing is undone by the end.
  EXPECT_EQ(glrecord::MatrixDepth(), 0);
  EXPECT_EQ(glrecord::NameDepth(), 0);
}

TEST_F(SceneBuild, TwoSidedMaterialsAndTheTextureMapsMatrixAndWrap) {
  Files.Add("t.bmp", TinyBmp());
  // This map has a file name plus further chunks, which must give a non-identity matrix and
  // clamped wrapping. The second material's map, with only a file name, must repeat and use the
  // identity.
  const Bytes map = TextureMap({Chunk(0xA300, Str("t.bmp")), Chunk(0xA351, U16(0x0010)), Chunk(0xA354, F32(2)),
                                Chunk(0xA358, F32(0.25f)), Chunk(0xA35C, F32(90))});
  // The empty chunk in Both is what makes it two-sided, as TwoSided checks below.
  LoadAndBuild(Model3ds({Material("Both", {Chunk(0xA081, Bytes{}), map}), Material("Tiled", {TextureMap({Chunk(0xA300, Str("t.bmp"))})}),
                         MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 1},
                                    {MaterialGroup("Both", {0}), MaterialGroup("Tiled", {1})})}));
  ASSERT_TRUE(Scene.Materials.at(0).HasTexture);
  EXPECT_TRUE(Scene.Materials[0].TwoSided);
  EXPECT_TRUE(Scene.Materials[0].HasMap);
  EXPECT_FALSE(Scene.Materials[0].Map.IsIdentity());
  EXPECT_TRUE(Scene.Materials[1].Map.IsIdentity());
  glrecord::Reset();
  Scene.Draw();
  const std::vector<std::string>& calls = glrecord::Calls();
  const size_t twoSided = Find(calls, "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1)");
  ASSERT_LT(twoSided, calls.size());
  EXPECT_LT(Find(calls, "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE", twoSided), calls.size());
  const size_t clamp = Find(calls, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP)", twoSided);
  const size_t matrix = Find(calls, "glMatrixMode(GL_TEXTURE)", clamp);
  const size_t draw1 = Find(calls, "glDrawElements", matrix);
  ASSERT_LT(draw1, calls.size());
  // The calls from selecting the texture matrix up to the first draw, in order.
  const std::vector<std::string> transform(calls.begin() + static_cast<long>(matrix), calls.begin() + static_cast<long>(draw1));
  EXPECT_EQ(transform, (std::vector<std::string>{"glMatrixMode(GL_TEXTURE)", "glLoadIdentity()", "glTranslatef(0.75, 0.5, 0)",
                                                 "glRotatef(90, 0, 0, 1)", "glScalef(2, 1, 1)", "glTranslatef(-0.5, -0.5, 0)",
                                                 "glMatrixMode(GL_MODELVIEW)",
                                                 "glEnableClientState(GL_TEXTURE_COORD_ARRAY)"}));
  // The second batch: one-sided, repeating, the identity texture matrix.
  const size_t oneSided = Find(calls, "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0)", draw1);
  const size_t repeat = Find(calls, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT)", oneSided);
  // The second batch loads the identity and returns to the modelview matrix at once, with no
  // transform between.
  EXPECT_EQ(Find(calls, "glLoadIdentity()", repeat) + 1, Find(calls, "glMatrixMode(GL_MODELVIEW)", repeat));
  EXPECT_LT(Find(calls, "glDrawElements", repeat), calls.size());
  // Drawing leaves the texture matrix and the light model as it found them.
  EXPECT_EQ(calls[calls.size() - 7], "glMatrixMode(GL_TEXTURE)");
  EXPECT_EQ(calls[calls.size() - 4], "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0)");
}

// A mirroring placement draws with clockwise front faces, restored after
// it; a turning one and the unplaced drawing leave the winding alone.
TEST_F(SceneBuild, MirroredPlacementsDrawWithTheWindingTurnedBack) {
  LoadAndBuild(Model3ds({MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {})}));
  TAuthoredScene::TPlacement turned, mirrored;
  // Column-major: a quarter turn about Z with a translation of 5 along X. Its determinant is +1,
  // so the winding stays.
  turned.Matrix = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
  // X is scaled by -1, so the determinant is -1 and the placement mirrors.
  mirrored.Matrix = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glrecord::Reset();
  Scene.Draw({turned, mirrored});
  const std::vector<std::string> calls = glrecord::Calls();
  const size_t first = Find(calls, "glDrawElements");
  const size_t second = Find(calls, "glDrawElements", first + 1);
  ASSERT_LT(second, calls.size());
  // The first winding change in the record is the switch to clockwise, so the turned placement
  // changes nothing.
  EXPECT_EQ(Find(calls, "glFrontFace"), Find(calls, "glFrontFace(GL_CW)"));
  const size_t clockwise = Find(calls, "glFrontFace(GL_CW)");
  EXPECT_LT(first, clockwise);
  EXPECT_LT(Find(calls, "glMultMatrixf([-1, 0, 0, 0"), clockwise);
  EXPECT_LT(clockwise, second);
  const size_t back = Find(calls, "glFrontFace(GL_CCW)", second);
  // Counter-clockwise is restored directly before the mirrored placement's matrix is popped, and
  // nothing changes the winding after it.
  EXPECT_EQ(back + 1, Find(calls, "glPopMatrix", second));
  EXPECT_EQ(Find(calls, "glFrontFace", back + 1), calls.size());
  glrecord::Reset();
  // Draw without placements never changes the winding.
  Scene.Draw();
  EXPECT_EQ(Find(glrecord::Calls(), "glFrontFace"), glrecord::Calls().size());
}

TEST_F(SceneBuild, HiddenObjectsAreNotDrawn) {
  LoadAndBuild(Model3ds({MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {})}));
  // The flag is set after the build, so Draw has to read the object's visibility when it draws.
  Model.Objects(0)->Visible = false;
  glrecord::Reset();
  Scene.Draw();
  EXPECT_EQ(Find(glrecord::Calls(), "glDrawElements"), glrecord::Calls().size());
}

}  // namespace
