// Byte fixtures for the loader's records and the authored scene, on top of
// the model reader's: materials with typed colours and percentages, meshes
// with material and smoothing groups, and a loader over in-memory files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "ChunkWriter.h"
#include "ModelFixtures.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace scenefixtures {

using namespace chunkwriter;
using modelfixtures::TextureMap;

inline Bytes Material(const std::string& Name, std::initializer_list<Bytes> Children) {
  return modelfixtures::MaterialChunk(Name, Children);
}
inline Bytes FloatColor(uint16_t Id, float R, float G, float B) { return Chunk(Id, Cat({F32(R), F32(G), F32(B)})); }
inline Bytes Diffuse24(uint8_t R, uint8_t G, uint8_t B) { return modelfixtures::Colour(0xA020, R, G, B); }
inline Bytes Transparency(uint16_t P) { return modelfixtures::Percent(0xA050, P); }
inline Bytes Smoothing(const std::vector<uint32_t>& Bits) {
  Bytes data;
  for (uint32_t bits : Bits) Append(data, U32(bits));
  return Chunk(0x4150, data);
}
// One object of one mesh: vertices given in the view's Y-up axes (the file
// stores (x, -z, y)), faces with their sub-chunks.
inline Bytes MeshObject(const std::string& Name, const std::vector<float>& ViewXyz, const std::vector<uint16_t>& Faces,
                        std::initializer_list<Bytes> FaceSubChunks, std::initializer_list<Bytes> MeshTail = {}) {
  std::vector<float> file;
  for (size_t i = 0; i + 2 < ViewXyz.size(); i += 3) {
    file.insert(file.end(), {ViewXyz[i], -ViewXyz[i + 2], ViewXyz[i + 1]});
  }
  Bytes mesh = Cat({VertexList(file), FaceList(Faces, FaceSubChunks)});
  for (const Bytes& tail : MeshTail) Append(mesh, tail);
  return NamedObject(Name, {Chunk(0x4100, mesh)});
}

class SceneTest : public ::testing::Test {
 protected:
  bool Load(const Bytes& File) {
    Files.Add("model.3ds", File);
    return Model.LoadFromFile("model.3ds");
  }
  TMemoryFiles Files;
  TMessageRecorder Messages;
  T3DModel Model;
};

// (P1 - P0) x (P2 - P0) in double precision: the counter-clockwise face
// normal, its length twice the area.
struct TDouble3 {
  double X = 0, Y = 0, Z = 0;
};
inline TDouble3 FaceNormal(const TVec3f& P0, const TVec3f& P1, const TVec3f& P2) {
  const double ax = P1.X - P0.X, ay = P1.Y - P0.Y, az = P1.Z - P0.Z;
  const double bx = P2.X - P0.X, by = P2.Y - P0.Y, bz = P2.Z - P0.Z;
  return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}
inline double Length(const TDouble3& V) { return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z); }
inline TDouble3 Unit(const TDouble3& V) {
  const double length = Length(V);
  return length > 0 ? TDouble3{V.X / length, V.Y / length, V.Z / length} : TDouble3{};
}

inline ::testing::AssertionResult NearVec(const TVec3f& Seen, const TDouble3& Wanted, double Tolerance) {
  if (std::fabs(Seen.X - Wanted.X) <= Tolerance && std::fabs(Seen.Y - Wanted.Y) <= Tolerance &&
      std::fabs(Seen.Z - Wanted.Z) <= Tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << Seen.X << ", " << Seen.Y << ", " << Seen.Z << "), wanted ("
                                       << Wanted.X << ", " << Wanted.Y << ", " << Wanted.Z << ")";
}

// The normal of every face corner, 3 per face in face order (zero for a face
// that is not drawn), as the scene's indices give them.
inline std::vector<TVec3f> CornerNormals(const TSceneObject& Object) {
  std::vector<TVec3f> normals;
  for (size_t f = 0; f < Object.FaceMaterial.size(); ++f) {
    for (size_t k = 0; k < 3; ++k) normals.push_back(Object.CornerNormal(f, k));
  }
  return normals;
}

}  // namespace scenefixtures
