// Drawing vertices by smoothing group: which vertices are mixed, the sets of
// bits of the faces around them and the drawing vertex of each, all found
// before any face asks for its corners.
#include "CornerVertices.h"

#include <bit>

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

// Normals are told apart bit for bit, as the drawing will see them.
bool SameBits(const TVec3f& A, const TVec3f& B) {
  return std::bit_cast<uint32_t>(A.X) == std::bit_cast<uint32_t>(B.X) &&
         std::bit_cast<uint32_t>(A.Y) == std::bit_cast<uint32_t>(B.Y) &&
         std::bit_cast<uint32_t>(A.Z) == std::bit_cast<uint32_t>(B.Z);
}

}  // namespace

TCornerVertices::TCornerVertices(const T3DObject& Source, const uint32_t* Smoothing, TSceneObject& Out)
    : Faces(Source.Faces.data()), Vertices(Source.Vertices.data()), Masks(Smoothing), Object(Out) {
  const size_t vertexCount = Source.Vertices.size();
  const bool loaderNormals = Source.Normals.size() == vertexCount;
  if (Smoothing != nullptr) FindMixed(Source);
  if (!IsPlain) SumBitsAround(Source);
  // Room for every vertex the corners may add (a set of bits around a mixed
  // vertex beyond its first, each corner of a flat face), so that adding
  // never moves the arrays.
  const size_t most = vertexCount + (BitsAround.size() - MixedCount) + 3 * FlatFaces;
  // A vertex that is not mixed sums every face that names it, all of one set
  // of bits, in ascending order: exactly the loader's smooth normal, which is
  // taken when the object has it.
  Object.Positions.reserve(most);
  Object.Positions.assign(Source.Vertices.begin(), Source.Vertices.end());
  if (loaderNormals) {
    Object.Normals.reserve(most);
    Object.Normals.assign(Source.Normals.begin(), Source.Normals.end());
  } else {
    MakeVertexNormals(Source, Object.Normals);
    Object.Normals.reserve(most);
  }
  const TTexCoord2f* texCoords = Source.TexCoords.data();
  const size_t texCoordCount = Source.TexCoords.size();
  Object.TexCoords.reserve(most);
  if (texCoordCount >= vertexCount) {
    Object.TexCoords.assign(texCoords, texCoords + vertexCount);
  } else {
    Object.TexCoords.assign(texCoords, texCoords + texCoordCount);
    Object.TexCoords.resize(vertexCount);
  }
  if (!IsPlain) {
    Object.SplitFrom.reserve(most - vertexCount);
    Next.reserve(most);
    Next.assign(vertexCount, kUnclaimed);
    PlaceBitsAround();
  }
}

// A vertex is mixed when the faces that name it do not all have the same
// bits (a face without bits counts as one more set: it is flat and stays out
// of every sum). The bits are all the same exactly when what any of them has
// (their union) is what all of them have (their intersection).
void TCornerVertices::FindMixed(const T3DObject& Source) {
  const size_t faceCount = Source.Faces.size();
  const size_t vertexCount = Source.Vertices.size();
  struct TBits {
    uint32_t Any = 0, All = ~0u;
  };
  std::vector<TBits> bits(vertexCount);
  size_t flat = 0;
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Faces[f];
    if (!Source.FaceInRange(face)) continue;
    const uint32_t mask = Masks[f];
    flat += mask == 0;
    for (const uint32_t v : {face.A, face.B, face.C}) {
      bits[v].Any |= mask;
      bits[v].All &= mask;
    }
  }
  MixedNumber.assign(vertexCount, kNotMixed);
  for (size_t v = 0; v < vertexCount; ++v) {
    if ((bits[v].Any & ~bits[v].All) != 0) {
      MixedNumber[v] = MixedCount++;
      MixedVertex.push_back(static_cast<uint32_t>(v));
    }
  }
  FlatFaces = flat;
  IsPlain = flat == 0 && MixedCount == 0;
}

// Every face with bits adds its normal, once, to the set of its bits at
// each distinct mixed vertex it names, in ascending face order; such faces
// and the flat ones are the faces to split.
void TCornerVertices::SumBitsAround(const T3DObject& Source) {
  const size_t faceCount = Source.Faces.size();
  FirstBits.assign(MixedCount, kEnd);
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Faces[f];
    const uint32_t mask = Masks[f];
    if (!Source.FaceInRange(face)) continue;
    if (mask == 0) {
      FacesToSplit.push_back(static_cast<uint32_t>(f));
      continue;
    }
    if (!IsMixed(face.A) && !IsMixed(face.B) && !IsMixed(face.C)) continue;
    FacesToSplit.push_back(static_cast<uint32_t>(f));
    const TVec3f normal = FaceNormal(Vertices, face);
    uint32_t named[3];
    const int n = DistinctCorners(face, named);
    for (int i = 0; i < n; ++i) {
      if (!IsMixed(named[i])) continue;
      const uint32_t m = MixedNumber[named[i]];
      uint32_t at = FirstBits[m];
      while (at != kEnd && BitsAround[at].Mask != mask) at = BitsAround[at].Next;
      if (at == kEnd) {
        at = static_cast<uint32_t>(BitsAround.size());
        BitsAround.push_back({mask, 0, TVec3f{}, FirstBits[m], kEnd});
        FirstBits[m] = at;
      }
      TBitsAround& bits = BitsAround[at];
      TVec3f sum;
      VecAdd(bits.Sum, normal, sum);
      bits.Sum = sum;
      ++bits.Count;
    }
  }
}

// A corner at a mixed vertex sums every face there that shares a bit with its
// own face: the sets around the vertex that share a bit with its face's set.
// Each set's normal is made once, and sets with equal normals share a vertex.
void TCornerVertices::PlaceBitsAround() {
  for (uint32_t m = 0; m < MixedCount; ++m) {
    for (uint32_t at = FirstBits[m]; at != kEnd; at = BitsAround[at].Next) {
      const uint32_t mask = BitsAround[at].Mask;
      TVec3f sum{};
      int32_t count = 0;
      for (uint32_t other = FirstBits[m]; other != kEnd; other = BitsAround[other].Next) {
        const TBitsAround& bits = BitsAround[other];
        if ((bits.Mask & mask) == 0) continue;
        TVec3f added;
        VecAdd(sum, bits.Sum, added);
        sum = added;
        count += bits.Count;
      }
      BitsAround[at].Vertex = Place(MixedVertex[m], Normalised(sum, count));
    }
  }
}

// The loader's smooth normals, for an object that has none: each face with
// bits adds its normal once to every distinct vertex it names, in ascending
// face order. Mixed vertices are left as their sums; no corner takes those.
void TCornerVertices::MakeVertexNormals(const T3DObject& Source, std::vector<TVec3f>& Sums) const {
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
    const bool mixed = !MixedNumber.empty() && IsMixed(static_cast<uint32_t>(v));
    if (counts[v] > 0 && !mixed) Sums[v] = Normalised(Sums[v], counts[v]);
  }
}

void TCornerVertices::SplitFace(size_t F, uint32_t* Out) {
  const TFace3& face = Faces[F];
  const uint32_t mask = Masks[F];
  const uint32_t corners[3] = {face.A, face.B, face.C};
  if (mask == 0) {
    const TVec3f flat = Normalised(FaceNormal(Vertices, face), 1);
    for (int k = 0; k < 3; ++k) Out[k] = Place(corners[k], flat);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const uint32_t v = corners[k];
    Out[k] = IsMixed(v) ? MixedCorner(v, mask) : v;
  }
}

uint32_t TCornerVertices::MixedCorner(uint32_t V, uint32_t Mask) const {
  for (uint32_t at = FirstBits[MixedNumber[V]]; at != kEnd; at = BitsAround[at].Next) {
    if (BitsAround[at].Mask == Mask) return BitsAround[at].Vertex;
  }
  return V;  // not reached: every drawn face's bits were summed at its mixed vertices
}

// The drawing vertex of vertex V with Normal: V's own slot for the first
// normal asked there, then one vertex more for each other normal.
uint32_t TCornerVertices::Place(uint32_t V, const TVec3f& Normal) {
  if (Next[V] == kUnclaimed) {
    Next[V] = kEnd;
    Object.Normals[V] = Normal;
    return V;
  }
  for (uint32_t at = V; at != kEnd; at = Next[at]) {
    if (SameBits(Object.Normals[at], Normal)) return at;
  }
  const auto added = static_cast<uint32_t>(Object.Positions.size());
  // Copied before the arrays grow: a reference into them would not survive it.
  const TVec3f position = Object.Positions[V];
  const TTexCoord2f texCoord = Object.TexCoords[V];
  Object.Positions.push_back(position);
  Object.Normals.push_back(Normal);
  Object.TexCoords.push_back(texCoord);
  Object.SplitFrom.push_back(V);
  Next.push_back(Next[V]);
  Next[V] = added;
  return added;
}
