// Corner normals by smoothing group: which vertices are mixed, found before
// the pass; the faces around them, gathered during it; their corners' normals,
// made after it.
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

TCornerNormals::TCornerNormals(const T3DObject& Source, const uint32_t* Smoothing)
    : Faces(Source.Faces.data()), Vertices(Source.Vertices.data()), Masks(Smoothing) {
  const size_t faceCount = Source.Faces.size();
  const size_t vertexCount = Source.Vertices.size();
  const bool loaderNormals = Source.Normals.size() == vertexCount;
  // One group and the loader's normals at hand: they are these normals.
  if (Smoothing == nullptr && loaderNormals) {
    VertexNormals = Source.Normals.data();
    return;
  }

  // Per vertex: the bits of the first face that names it, and whether it is
  // mixed: named also by a face with other bits (a face without bits counts
  // as one more set: it is flat and stays out of every sum). A vertex that is
  // not mixed sums every face that names it, all of one set of bits, in
  // ascending order: exactly the loader's smooth normal, which is taken when
  // the object has it. Otherwise the sums are made here.
  enum : uint8_t { kUnseen, kOneSet, kMixed };
  std::vector<uint8_t> state(vertexCount, kUnseen);
  std::vector<uint32_t> firstMask(vertexCount);
  std::vector<int32_t> counts(loaderNormals ? 0 : vertexCount, 0);
  if (!loaderNormals) Sums.assign(vertexCount, TVec3f{});
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Faces[f];
    if (!Source.FaceInRange(face)) continue;
    const uint32_t mask = Masks != nullptr ? Masks[f] : ~0u;
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    const TVec3f normal = loaderNormals || mask == 0 ? TVec3f{} : FaceNormal(Vertices, face);
    for (int i = 0; i < n; ++i) {
      const uint32_t v = named[i];
      if (state[v] == kUnseen) {
        state[v] = kOneSet;
        firstMask[v] = mask;
      } else if (firstMask[v] != mask) {
        state[v] = kMixed;
      }
      if (!loaderNormals && mask != 0 && firstMask[v] == mask) {
        TVec3f sum;
        VecAdd(Sums[v], normal, sum);
        Sums[v] = sum;
        ++counts[v];
      }
    }
  }
  MixedNumber.assign(vertexCount, kNotMixed);
  for (size_t v = 0; v < vertexCount; ++v) {
    if (state[v] == kMixed) MixedNumber[v] = MixedCount++;
  }
  AnyMixed = MixedCount > 0;
  if (loaderNormals) {
    VertexNormals = Source.Normals.data();
  } else {
    for (size_t v = 0; v < vertexCount; ++v) {
      if (counts[v] > 0 && state[v] != kMixed) Sums[v] = ::Finish(Sums[v], counts[v]);
    }
    VertexNormals = Sums.data();
  }
}

void TCornerNormals::FlatFace(const TFace3& Face, TVec3f* Out) const {
  Out[0] = Out[1] = Out[2] = ::Finish(FaceNormal(Vertices, Face), 1);
}

void TCornerNormals::MixedFace(size_t F, uint32_t Mask, TVec3f* Out, size_t Corner) {
  const TFace3& face = Faces[F];
  uint32_t named[3];
  const int n = DistinctCorners(face, named);
  for (int i = 0; i < n; ++i) {
    if (IsMixed(named[i])) FacesAround.emplace_back(MixedNumber[named[i]], static_cast<uint32_t>(F));
  }
  const uint32_t corners[3] = {face.A, face.B, face.C};
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t v = corners[k];
    if (IsMixed(v)) {
      Out[k] = TVec3f{};
      Pending.push_back({static_cast<uint32_t>(Corner + k), MixedNumber[v], Mask});
    } else {
      Out[k] = VertexNormals[v];
    }
  }
}

void TCornerNormals::Finish(std::initializer_list<TVec3f*> Arrays) {
  if (Pending.empty()) return;
  // The faces around each mixed vertex, placed by vertex in the order seen
  // (ascending), as first[m] .. first[m + 1] of around.
  const uint32_t mixedCount = MixedCount;
  std::vector<uint32_t> first(mixedCount + 1, 0);
  for (const auto& [m, f] : FacesAround) ++first[m + 1];
  for (uint32_t m = 0; m < mixedCount; ++m) first[m + 1] += first[m];
  std::vector<uint32_t> around(FacesAround.size());
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (const auto& [m, f] : FacesAround) around[next[m]++] = f;

  // Each corner sums the faces around its vertex that share a bit with its
  // own face; the normal made for the last set asked at a vertex is kept for
  // the next corner there.
  std::vector<uint32_t> cachedMask(mixedCount, 0);
  std::vector<TVec3f> cachedNormal(mixedCount);
  for (const TPendingCorner& corner : Pending) {
    const uint32_t m = corner.Mixed;
    if (cachedMask[m] != corner.Mask) {
      TVec3f sum{};
      int32_t count = 0;
      for (uint32_t i = first[m]; i < first[m + 1]; ++i) {
        const uint32_t g = around[i];
        if ((Masks[g] & corner.Mask) == 0) continue;
        TVec3f added;
        VecAdd(sum, FaceNormal(Vertices, Faces[g]), added);
        sum = added;
        ++count;
      }
      cachedMask[m] = corner.Mask;
      cachedNormal[m] = ::Finish(sum, count);
    }
    for (TVec3f* array : Arrays) array[corner.Corner] = cachedNormal[m];
  }
}
