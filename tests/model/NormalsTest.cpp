// Smooth vertex normals: the edge cases of the area-weighted average, faces
// naming missing vertices, and bit-for-bit agreement of the one-pass
// computation with a scan of all faces for every vertex.
#include <cmath>
#include <cstring>
#include <random>

#include "ModelFixtures.h"

namespace {

using namespace modelfixtures;

struct TV {
  float X, Y, Z;
};

std::unique_ptr<T3DObject> MakeObject(const std::vector<TV>& Vertices, const std::vector<std::array<uint32_t, 3>>& Faces) {
  auto object = std::make_unique<T3DObject>();
  for (const TV& v : Vertices) object->Vertices.push_back({v.X, v.Y, v.Z});
  for (const auto& f : Faces) object->Faces.push_back({f[0], f[1], f[2]});
  object->VertexCount = static_cast<int32_t>(object->Vertices.size());
  object->FaceCount = static_cast<int32_t>(object->Faces.size());
  return object;
}

uint32_t Bits(float V) {
  uint32_t bits;
  std::memcpy(&bits, &V, 4);
  return bits;
}

// The normals as the per-vertex scan defines them, over the faces whose
// corners all exist: face normal (P0 - P2) x (P2 - P1); for each vertex the
// sum over its faces in face order, divided by -count, then unit length.
// The arithmetic is written out here, not taken from the vector library, so
// that a fault there cannot hide on both sides: every stored component is
// worked out in double precision and rounded to a float once, when stored.
struct TRefVec {
  float X = 0, Y = 0, Z = 0;
};

TRefVec RefSub(const TRefVec& A, const TRefVec& B) {
  return {static_cast<float>(double{A.X} - B.X), static_cast<float>(double{A.Y} - B.Y),
          static_cast<float>(double{A.Z} - B.Z)};
}

TRefVec RefCross(const TRefVec& A, const TRefVec& B) {
  return {static_cast<float>(double{A.Y} * B.Z - double{A.Z} * B.Y),
          static_cast<float>(double{A.Z} * B.X - double{A.X} * B.Z),
          static_cast<float>(double{A.X} * B.Y - double{A.Y} * B.X)};
}

TRefVec RefAdd(const TRefVec& A, const TRefVec& B) {
  return {static_cast<float>(double{A.X} + B.X), static_cast<float>(double{A.Y} + B.Y),
          static_cast<float>(double{A.Z} + B.Z)};
}

TRefVec RefDivide(const TRefVec& A, float D) {
  return {static_cast<float>(double{A.X} / D), static_cast<float>(double{A.Y} / D), static_cast<float>(double{A.Z} / D)};
}

// Unit length unless the length is zero or not a number.
TRefVec RefNormalize(const TRefVec& A) {
  const float length = static_cast<float>(std::sqrt(double{A.X} * A.X + double{A.Y} * A.Y + double{A.Z} * A.Z));
  if (length == 0.0f || std::isnan(length)) return A;
  return RefDivide(A, length);
}

std::vector<TVec3f> ReferenceNormals(const T3DObject& Object) {
  const size_t vertexCount = Object.Vertices.size();
  const auto corner = [&](uint32_t Index) {
    const TVec3f& v = Object.Vertices[Index];
    return TRefVec{v.X, v.Y, v.Z};
  };
  const auto exists = [&](const TFace3& Face) {
    return Face.A < vertexCount && Face.B < vertexCount && Face.C < vertexCount;
  };
  std::vector<TRefVec> faceNormals(Object.Faces.size());
  for (size_t f = 0; f < Object.Faces.size(); ++f) {
    const TFace3& face = Object.Faces[f];
    if (!exists(face)) continue;
    faceNormals[f] = RefCross(RefSub(corner(face.A), corner(face.C)), RefSub(corner(face.C), corner(face.B)));
  }
  std::vector<TVec3f> normals(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    TRefVec sum;
    int count = 0;
    for (size_t f = 0; f < Object.Faces.size(); ++f) {
      const TFace3& face = Object.Faces[f];
      if (!exists(face)) continue;
      if (face.A == v || face.B == v || face.C == v) {
        sum = RefAdd(sum, faceNormals[f]);
        ++count;
      }
    }
    const TRefVec normal = RefNormalize(RefDivide(sum, static_cast<float>(-count)));
    normals[v] = {normal.X, normal.Y, normal.Z};
  }
  return normals;
}

// The same bits, or both not a number: the sign of a not-a-number made from
// infinities depends on how the arithmetic is grouped into instructions (the
// output-hash test pins the loader's own bits).
uint32_t BitsOrNaN(float V) { return std::isnan(V) ? 0x7FC00000u : Bits(V); }

void ExpectSameBits(const std::vector<TVec3f>& Actual, const std::vector<TVec3f>& Expected) {
  ASSERT_EQ(Actual.size(), Expected.size());
  for (size_t v = 0; v < Expected.size(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(BitsOrNaN(Actual[v].X), BitsOrNaN(Expected[v].X));
    EXPECT_EQ(BitsOrNaN(Actual[v].Y), BitsOrNaN(Expected[v].Y));
    EXPECT_EQ(BitsOrNaN(Actual[v].Z), BitsOrNaN(Expected[v].Z));
  }
}

bool IsNaN(const TVec3f& V) { return std::isnan(V.X) && std::isnan(V.Y) && std::isnan(V.Z); }

TEST(Normals, EdgeCases) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<TV> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<TV> normals;  // NaN rows: all three components not a number
  };
  const Row rows[] = {
      {"one counter-clockwise face", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
      {"clockwise: the other side", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
      {"flat square of two faces",
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
       {{0, 1, 2}, {0, 2, 3}},
       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
      {"equal indices add zero once", {{1, 2, 3}}, {{0, 0, 0}}, {{0, 0, 0}}},
      {"faces that cancel out", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"a vertex no face names is not a number", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}},
       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {kNaN, kNaN, kNaN}}},
      {"no faces: every normal not a number", {{0, 0, 0}, {1, 1, 1}}, {}, {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}}},
      {"no vertices: no normals", {}, {{0, 1, 2}}, {}},
      {"faces naming missing vertices are left out", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {{0, 1, 2}, {3, 1, 4}, {65535, 0, 3}},
       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {kNaN, kNaN, kNaN}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto object = MakeObject(row.vertices, row.faces);
    object->CalculateNormals();
    ASSERT_EQ(object->Normals.size(), row.normals.size());
    for (size_t v = 0; v < row.normals.size(); ++v) {
      SCOPED_TRACE(v);
      const TVec3f& n = object->Normals[v];
      if (std::isnan(row.normals[v].X)) {
        EXPECT_TRUE(IsNaN(n));
      } else {
        EXPECT_EQ(n.X, row.normals[v].X);
        EXPECT_EQ(n.Y, row.normals[v].Y);
        EXPECT_EQ(n.Z, row.normals[v].Z);
      }
    }
  }
}

TEST(Normals, SharedVertexLeansTowardsTheLargerFace) {
  // Vertex 0 is shared by a large face facing +Z and a small one facing +X.
  auto object = MakeObject({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 3, 4}});
  object->CalculateNormals();
  const TVec3f& n = object->Normals[0];
  EXPECT_GT(n.Z, 0.99f);
  EXPECT_GT(n.X, 0.0f);
  EXPECT_NEAR(VecLength(n), 1.0f, 1e-6f);
  ExpectSameBits(object->Normals, ReferenceNormals(*object));
}

TEST(Normals, RecomputingOverwritesWithTheSameValues) {
  auto object = MakeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  object->Normals.assign(7, TVec3f{9, 9, 9});
  object->CalculateNormals();
  const std::vector<TVec3f> first = object->Normals;
  object->CalculateNormals();
  ExpectSameBits(object->Normals, first);
  EXPECT_EQ(first.size(), 3u);
}

// Random meshes with repeated corners, degenerate and out-of-range faces, and
// coordinates over many magnitudes, so that rounding in the sums shows.
TEST(Normals, OnePassMatchesTheScanOfAllFacesBitForBit) {
  std::mt19937 random(20240611);
  for (int mesh = 0; mesh < 8; ++mesh) {
    SCOPED_TRACE(mesh);
    const uint32_t vertexCount = 1 + random() % 400;
    const uint32_t faceCount = random() % 1500;
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    // Now and then a coordinate no mesh should hold, on the later meshes.
    const float special[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                             -0.0f, std::numeric_limits<float>::max()};
    auto pick = [&] {
      if (mesh >= 4 && random() % 64 == 0) return special[random() % std::size(special)];
      return std::ldexp(coordinate(random), exponent(random));
    };
    std::vector<TV> vertices(vertexCount);
    for (TV& v : vertices) v = {pick(), pick(), pick()};
    // Few distinct vertices per face so that vertices share many faces.
    const uint32_t span = 1 + vertexCount / 8;
    std::vector<std::array<uint32_t, 3>> faces(faceCount);
    for (auto& f : faces) {
      const uint32_t base = random() % vertexCount;
      for (uint32_t& corner : f) corner = std::min<uint32_t>(base + random() % span, vertexCount - 1);
      if (random() % 50 == 0) f[random() % 3] = vertexCount + random() % 3;  // a missing vertex
      if (random() % 30 == 0) f[1] = f[0];                                    // a corner named twice
    }
    auto object = MakeObject(vertices, faces);
    object->CalculateNormals();
    ExpectSameBits(object->Normals, ReferenceNormals(*object));
  }
}

class NormalsAfterLoad : public ModelTest {};

TEST_F(NormalsAfterLoad, EveryObjectGetsItsNormalsWhenTheLoadEnds) {
  const Bytes triangle = Mesh({VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), FaceList({0, 1, 2})});
  ASSERT_TRUE(Load(Model3ds({NamedObject("a", {triangle}), NamedObject("b", {triangle})})));
  ASSERT_EQ(Model.ObjectCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // The file's Z-up plane z = 0 becomes the view's y = 0 plane, seen from +Y.
    const T3DObject& object = *Model.Objects(i);
    ASSERT_EQ(object.Normals.size(), 3u);
    for (const TVec3f& n : object.Normals) {
      EXPECT_EQ(n.X, 0.0f);
      EXPECT_EQ(n.Y, 1.0f);
      EXPECT_EQ(n.Z, 0.0f);
    }
  }
}

}  // namespace
