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
  // One pass over the faces: (vertex, face) pairs in ascending face order,
  // then placed by vertex, keeping that order.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (size_t f = 0; f < Source.Faces.size(); ++f) {
    const TFace3& face = Source.Faces[f];
    if (!Source.FaceInRange(face)) continue;
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    for (int i = 0; i < n; ++i) {
      if (!Mixed[named[i]]) continue;
      pairs.emplace_back(named[i], static_cast<uint32_t>(f));
      ++table.First[named[i] + 1];
    }
  }
  for (size_t v = 0; v < vertexCount; ++v) table.First[v + 1] += table.First[v];
  table.Faces.resize(pairs.size());
  std::vector<uint32_t> next(table.First.begin(), table.First.end() - 1);
  for (const auto& [v, f] : pairs) table.Faces[next[v]++] = f;
  return table;
}

}  // namespace

void ComputeCornerNormals(const T3DObject& Source, const uint32_t* Smoothing, std::vector<TVec3f>& Normals) {
  const size_t faceCount = Source.Faces.size();
  const size_t vertexCount = Source.Vertices.size();
  const TFace3* faces = Source.Faces.data();
  const TVec3f* vertices = Source.Vertices.data();
  Normals.assign(faceCount * 3, TVec3f{});

  // One group and the loader's normals at hand: they are these normals.
  if (Smoothing == nullptr && Source.Normals.size() == vertexCount) {
    const TVec3f* vertexNormals = Source.Normals.data();
    TVec3f* out = Normals.data();
    for (size_t f = 0; f < faceCount; ++f, out += 3) {
      const TFace3& face = faces[f];
      if (!Source.FaceInRange(face)) continue;  // left zero
      out[0] = vertexNormals[face.A];
      out[1] = vertexNormals[face.B];
      out[2] = vertexNormals[face.C];
    }
    return;
  }
  // Without a smoothing chunk every face is in every group.
  std::vector<uint32_t> allGroups;
  if (Smoothing == nullptr) allGroups.assign(faceCount, ~0u);
  const uint32_t* masks = Smoothing != nullptr ? Smoothing : allGroups.data();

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
    const uint32_t mask = masks[f];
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
  if (!loaderNormals) {
    for (size_t v = 0; v < vertexCount; ++v) {
      if (counts[v] > 0 && !mixed[v]) sums[v] = Finish(sums[v], counts[v]);
    }
  }
  const TVec3f* vertexNormals = loaderNormals ? Source.Normals.data() : sums.data();

  // Where sets of bits meet, each corner sums the faces around its vertex
  // that share a bit with its own face; the normal made for the last set
  // asked at a vertex is kept for the next corner there.
  TVertexFaces around;
  if (anyMixed) around = FacesOfMixedVertices(Source, mixed);
  std::vector<uint32_t> cachedMask(anyMixed ? vertexCount : 0, 0);
  std::vector<TVec3f> cachedNormal(anyMixed ? vertexCount : 0);
  const auto mixedCorner = [&](uint32_t V, uint32_t Mask) {
    if (cachedMask[V] != Mask) {
      TVec3f sum{};
      int32_t count = 0;
      for (uint32_t i = around.First[V]; i < around.First[V + 1]; ++i) {
        const uint32_t g = around.Faces[i];
        if ((masks[g] & Mask) == 0) continue;
        TVec3f added;
        VecAdd(sum, FaceNormal(vertices, faces[g]), added);
        sum = added;
        ++count;
      }
      cachedMask[V] = Mask;
      cachedNormal[V] = Finish(sum, count);
    }
    return cachedNormal[V];
  };

  TVec3f* out = Normals.data();
  const uint8_t* isMixed = mixed.data();
  for (size_t f = 0; f < faceCount; ++f, out += 3) {
    const TFace3& face = faces[f];
    if (!Source.FaceInRange(face)) continue;  // left zero
    const uint32_t mask = masks[f];
    if (mask == 0) {
      out[0] = out[1] = out[2] = Finish(FaceNormal(vertices, face), 1);
      continue;
    }
    const uint32_t corners[3] = {face.A, face.B, face.C};
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = corners[k];
      out[k] = isMixed[v] ? mixedCorner(v, mask) : vertexNormals[v];
    }
  }
}
