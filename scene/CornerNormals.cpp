// Corner normals by smoothing group.
#include "CornerNormals.h"

namespace {

// The loader's face normal (its orientation is turned round when the sums are
// divided by minus their count, as the loader does).
TVec3f FaceNormal(const TVec3f* Vertices, const TFace3& Face) {
  TVec3f e1, e2, normal;
  VecSub(Vertices[Face.A], Vertices[Face.C], e1);
  VecSub(Vertices[Face.C], Vertices[Face.B], e2);
  VecCross(e1, e2, normal);
  return normal;
}

TVec3f Finish(const TVec3f& Sum, int32_t Count) {
  TVec3f normal;
  VecDivide(Sum, normal, static_cast<float>(-Count));
  VecNormalize(normal);
  return normal;
}

// The distinct vertex indices a face names, in corner order.
int DistinctCorners(const TFace3& Face, uint32_t (&Named)[3]) {
  int count = 0;
  Named[count++] = Face.A;
  if (Face.B != Face.A) Named[count++] = Face.B;
  if (Face.C != Face.A && Face.C != Face.B) Named[count++] = Face.C;
  return count;
}

}  // namespace

void ComputeCornerNormals(const T3DObject& Source, const uint32_t* Smoothing, std::vector<TVec3f>& Normals) {
  const size_t faceCount = Source.Faces.size();
  const size_t vertexCount = Source.Vertices.size();
  const TFace3* faces = Source.Faces.data();
  Normals.assign(faceCount * 3, TVec3f{});

  // One group and the loader's normals at hand: they are these normals.
  if (Smoothing == nullptr && Source.Normals.size() == vertexCount) {
    const TVec3f* vertexNormals = Source.Normals.data();
    for (size_t f = 0; f < faceCount; ++f) {
      const TFace3& face = faces[f];
      if (!Source.FaceInRange(face)) continue;
      Normals[f * 3] = vertexNormals[face.A];
      Normals[f * 3 + 1] = vertexNormals[face.B];
      Normals[f * 3 + 2] = vertexNormals[face.C];
    }
    return;
  }
  const auto maskOf = [Smoothing](size_t F) { return Smoothing != nullptr ? Smoothing[F] : ~0u; };

  // Face normals, and the faces of every vertex in ascending order (each face
  // once, however often it names the vertex).
  const TVec3f* vertices = Source.Vertices.data();
  std::vector<TVec3f> faceNormals(faceCount);
  std::vector<uint32_t> first(vertexCount + 1, 0);
  for (size_t f = 0; f < faceCount; ++f) {
    if (!Source.FaceInRange(faces[f])) continue;
    faceNormals[f] = FaceNormal(vertices, faces[f]);
    uint32_t named[3];
    const int n = DistinctCorners(faces[f], named);
    for (int i = 0; i < n; ++i) ++first[named[i] + 1];
  }
  for (size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
  std::vector<uint32_t> vertexFaces(first[vertexCount]);
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t f = 0; f < faceCount; ++f) {
      if (!Source.FaceInRange(faces[f])) continue;
      uint32_t named[3];
      const int n = DistinctCorners(faces[f], named);
      for (int i = 0; i < n; ++i) vertexFaces[fill[named[i]]++] = static_cast<uint32_t>(f);
    }
  }

  // The faces around a vertex mostly share one set of bits: the normal made
  // for the last set asked at a vertex is kept for the next corner there.
  std::vector<uint32_t> cachedMask(vertexCount, 0);
  std::vector<TVec3f> cachedNormal(vertexCount);
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = faces[f];
    if (!Source.FaceInRange(face)) continue;
    const uint32_t mask = maskOf(f);
    const uint32_t corners[3] = {face.A, face.B, face.C};
    for (size_t k = 0; k < 3; ++k) {
      TVec3f& normal = Normals[f * 3 + k];
      if (mask == 0) {
        normal = Finish(faceNormals[f], 1);
        continue;
      }
      const uint32_t v = corners[k];
      if (cachedMask[v] == mask) {
        normal = cachedNormal[v];
        continue;
      }
      TVec3f sum{};
      int32_t count = 0;
      for (uint32_t i = first[v]; i < first[v + 1]; ++i) {
        const uint32_t g = vertexFaces[i];
        if ((maskOf(g) & mask) == 0) continue;
        TVec3f added;
        VecAdd(sum, faceNormals[g], added);
        sum = added;
        ++count;
      }
      normal = Finish(sum, count);
      cachedMask[v] = mask;
      cachedNormal[v] = normal;
    }
  }
}
