// Corner normals by smoothing group.
//
// Most vertices are named only by faces of one and the same set of bits:
// their corners all share one normal, the vertex's sum over those faces,
// which is the loader's own smooth normal. Only the vertices where faces of
// different sets meet need the faces around them looked at one by one, for
// each set.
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

// The faces of every vertex marked Mixed, each face once, in ascending order.
struct TVertexFaces {
  std::vector<uint32_t> First;  // per vertex, into Faces; First[v + 1] ends v's
  std::vector<uint32_t> Faces;
};

TVertexFaces FacesOfMixedVertices(const T3DObject& Source, const std::vector<uint8_t>& Mixed) {
  TVertexFaces table;
  const size_t vertexCount = Source.Vertices.size();
  table.First.assign(vertexCount + 1, 0);
  for (const TFace3& face : Source.Faces) {
    if (!Source.FaceInRange(face)) continue;
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    for (int i = 0; i < n; ++i) table.First[named[i] + 1] += Mixed[named[i]];
  }
  for (size_t v = 0; v < vertexCount; ++v) table.First[v + 1] += table.First[v];
  table.Faces.resize(table.First[vertexCount]);
  std::vector<uint32_t> next(table.First.begin(), table.First.end() - 1);
  for (size_t f = 0; f < Source.Faces.size(); ++f) {
    const TFace3& face = Source.Faces[f];
    if (!Source.FaceInRange(face)) continue;
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    for (int i = 0; i < n; ++i) {
      if (Mixed[named[i]]) table.Faces[next[named[i]]++] = static_cast<uint32_t>(f);
    }
  }
  return table;
}

}  // namespace

void ComputeCornerNormals(const T3DObject& Source, const uint32_t* Smoothing, std::vector<TVec3f>& Normals) {
  const size_t faceCount = Source.Faces.size();
  const size_t vertexCount = Source.Vertices.size();
  const TFace3* faces = Source.Faces.data();
  const TVec3f* vertices = Source.Vertices.data();
  Normals.clear();
  Normals.reserve(faceCount * 3);

  // One group and the loader's normals at hand: they are these normals.
  if (Smoothing == nullptr && Source.Normals.size() == vertexCount) {
    const TVec3f* vertexNormals = Source.Normals.data();
    for (size_t f = 0; f < faceCount; ++f) {
      const TFace3& face = faces[f];
      if (!Source.FaceInRange(face)) {
        Normals.insert(Normals.end(), 3, TVec3f{});
        continue;
      }
      Normals.push_back(vertexNormals[face.A]);
      Normals.push_back(vertexNormals[face.B]);
      Normals.push_back(vertexNormals[face.C]);
    }
    return;
  }
  const auto maskOf = [Smoothing](size_t F) { return Smoothing != nullptr ? Smoothing[F] : ~0u; };

  // Per vertex: the bits of the first face with any that names it, and
  // whether it is mixed: named also by a face with other bits, or by a face
  // without bits (which is flat and stays out of every sum). A vertex that is
  // not mixed sums every face that names it, all of one set of bits, in
  // ascending order: exactly the loader's smooth normal, which is taken when
  // the object has it. Otherwise the sums are made here.
  const bool loaderNormals = Source.Normals.size() == vertexCount;
  std::vector<uint32_t> vertexMask(vertexCount, 0);
  std::vector<uint8_t> flatToo(vertexCount, 0);
  std::vector<uint8_t> mixed(vertexCount, 0);
  std::vector<TVec3f> sums(loaderNormals ? 0 : vertexCount);
  std::vector<int32_t> counts(loaderNormals ? 0 : vertexCount, 0);
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = faces[f];
    if (!Source.FaceInRange(face)) continue;
    const uint32_t mask = maskOf(f);
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    if (mask == 0) {
      for (int i = 0; i < n; ++i) flatToo[named[i]] = 1;
      continue;
    }
    const TVec3f normal = loaderNormals ? TVec3f{} : FaceNormal(vertices, face);
    for (int i = 0; i < n; ++i) {
      const uint32_t v = named[i];
      if (vertexMask[v] == 0) vertexMask[v] = mask;
      if (vertexMask[v] != mask) {
        mixed[v] = 1;
      } else if (!loaderNormals) {
        TVec3f sum;
        VecAdd(sums[v], normal, sum);
        sums[v] = sum;
        ++counts[v];
      }
    }
  }
  bool anyMixed = false;
  for (size_t v = 0; v < vertexCount; ++v) {
    mixed[v] |= flatToo[v] & (vertexMask[v] != 0);
    anyMixed |= mixed[v] != 0;
  }
  if (loaderNormals) {
    sums = Source.Normals;
  } else {
    for (size_t v = 0; v < vertexCount; ++v) {
      if (counts[v] > 0 && !mixed[v]) sums[v] = Finish(sums[v], counts[v]);
    }
  }

  // Where sets of bits meet, each corner sums the faces around its vertex
  // that share a bit with its own face; the normal made for the last set
  // asked at a vertex is kept for the next corner there.
  TVertexFaces around;
  if (anyMixed) around = FacesOfMixedVertices(Source, mixed);
  std::vector<uint32_t> cachedMask(anyMixed ? vertexCount : 0, 0);
  const auto mixedCorner = [&](uint32_t V, uint32_t Mask) {
    if (cachedMask[V] == Mask) return sums[V];
    TVec3f sum{};
    int32_t count = 0;
    for (uint32_t i = around.First[V]; i < around.First[V + 1]; ++i) {
      const uint32_t g = around.Faces[i];
      if ((maskOf(g) & Mask) == 0) continue;
      TVec3f added;
      VecAdd(sum, FaceNormal(vertices, faces[g]), added);
      sum = added;
      ++count;
    }
    cachedMask[V] = Mask;
    sums[V] = Finish(sum, count);  // the vertex's own sum is no longer needed
    return sums[V];
  };

  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = faces[f];
    if (!Source.FaceInRange(face)) {
      Normals.insert(Normals.end(), 3, TVec3f{});
      continue;
    }
    const uint32_t mask = maskOf(f);
    if (mask == 0) {
      Normals.insert(Normals.end(), 3, Finish(FaceNormal(vertices, face), 1));
      continue;
    }
    for (const uint32_t v : {face.A, face.B, face.C}) Normals.push_back(mixed[v] ? mixedCorner(v, mask) : sums[v]);
  }
}
