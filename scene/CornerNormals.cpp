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

TVec3f Normalised(const TVec3f& Sum, int32_t Count) {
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

  // A vertex is mixed when the faces that name it do not all have the same
  // bits (a face without bits counts as one more set: it is flat and stays
  // out of every sum). The bits are all the same exactly when what any of
  // them has (their union) is what all of them have (their intersection).
  std::vector<uint32_t> anyBits(vertexCount, 0);
  std::vector<uint32_t> allBits(vertexCount, ~0u);
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Faces[f];
    if (!Source.FaceInRange(face)) continue;
    const uint32_t mask = Masks != nullptr ? Masks[f] : ~0u;
    for (const uint32_t v : {face.A, face.B, face.C}) {
      anyBits[v] |= mask;
      allBits[v] &= mask;
    }
  }
  MixedNumber.assign(vertexCount, kNotMixed);
  for (size_t v = 0; v < vertexCount; ++v) {
    if ((anyBits[v] & ~allBits[v]) != 0) MixedNumber[v] = MixedCount++;
  }
  AnyMixed = MixedCount > 0;
  // A vertex that is not mixed sums every face that names it, all of one set
  // of bits, in ascending order: exactly the loader's smooth normal, which is
  // taken when the object has it.
  if (loaderNormals) {
    VertexNormals = Source.Normals.data();
  } else {
    MakeVertexNormals(Source);
    VertexNormals = Sums.data();
  }
}

// The loader's smooth normals of the vertices that are not mixed, for an
// object that has none: each face with bits adds its normal once to every
// distinct vertex it names, in ascending face order.
void TCornerNormals::MakeVertexNormals(const T3DObject& Source) {
  const size_t vertexCount = Source.Vertices.size();
  Sums.assign(vertexCount, TVec3f{});
  std::vector<int32_t> counts(vertexCount, 0);
  for (size_t f = 0; f < Source.Faces.size(); ++f) {
    const TFace3& face = Faces[f];
    if (!Source.FaceInRange(face)) continue;
    if (Masks != nullptr && Masks[f] == 0) continue;
    const TVec3f normal = FaceNormal(Vertices, face);
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    for (int i = 0; i < n; ++i) {
      TVec3f sum;
      VecAdd(Sums[named[i]], normal, sum);
      Sums[named[i]] = sum;
      ++counts[named[i]];
    }
  }
  for (size_t v = 0; v < vertexCount; ++v) {
    if (counts[v] > 0 && !IsMixed(static_cast<uint32_t>(v))) Sums[v] = Normalised(Sums[v], counts[v]);
  }
}

void TCornerNormals::FlatFace(const TFace3& Face, TVec3f* Out) const {
  Out[0] = Out[1] = Out[2] = Normalised(FaceNormal(Vertices, Face), 1);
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
      cachedNormal[m] = Normalised(sum, count);
    }
    for (TVec3f* array : Arrays) array[corner.Corner] = cachedNormal[m];
  }
}
