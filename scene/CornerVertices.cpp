// Drawing vertices by smoothing group: which vertices are mixed, the sets of
// bits of the faces around them and the drawing vertex of each, all found
// before any face asks for its corners.
#include "CornerVertices.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

TCornerVertices::TCornerVertices(const T3DObject& Source, const uint32_t* Smoothing, TSceneObject& Out, bool WithTails,
                                 std::vector<TVec3f>* TakeNormals)
    : Faces(Source.Faces.data()),
      Vertices(Source.Vertices.data()),
      SourceTexCoords(Source.TexCoords.data()),
      SourceTexCoordCount(Source.TexCoords.size()),
      Tails(WithTails),
      OwnCount(Source.Vertices.size()),
      Masks(Smoothing),
      Object(Out) {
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
  const size_t own = Tails ? 0 : vertexCount;
  Object.Positions.reserve(most - vertexCount + own);
  Object.Positions.assign(Source.Vertices.begin(), Source.Vertices.begin() + static_cast<std::ptrdiff_t>(own));
  if (Tails) {
    // The own vertices' normals stay where they are (taken whole, never
    // grown); the added ones go to a list of their own.
    if (loaderNormals && TakeNormals != nullptr) {
      Object.Normals = std::move(*TakeNormals);
    } else if (loaderNormals) {
      Object.Normals.assign(Source.Normals.begin(), Source.Normals.end());
    } else {
      MakeVertexNormals(Source, Object.Normals);
    }
    Object.AddedNormals.reserve(most - vertexCount);
  } else if (loaderNormals) {
    Object.Normals.reserve(most);
    Object.Normals.assign(Source.Normals.begin(), Source.Normals.end());
  } else {
    MakeVertexNormals(Source, Object.Normals);
    Object.Normals.reserve(most);
  }
  const TTexCoord2f* texCoords = Source.TexCoords.data();
  const size_t texCoordCount = Source.TexCoords.size();
  Object.TexCoords.reserve(most - vertexCount + own);
  if (Tails) {
    // The own texture coordinates stay with the source.
  } else if (texCoordCount >= vertexCount) {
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
  SetCount.assign(MixedCount, 0);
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
      uint32_t at = FindSet(m, mask);
      if (at == kEnd) {
        at = static_cast<uint32_t>(BitsAround.size());
        BitsAround.push_back({mask, 0, TVec3f{}, FirstBits[m], kEnd});
        FirstBits[m] = at;
        if (++SetCount[m] == kShortList + 1) {
          for (uint32_t set = at; set != kEnd; set = BitsAround[set].Next) {
            SetIndex.emplace(uint64_t{m} << 32 | BitsAround[set].Mask, set);
          }
        } else if (SetCount[m] > kShortList) {
          SetIndex.emplace(uint64_t{m} << 32 | mask, at);
        }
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
    if (SetCount[m] > kFewSets) {
      PlaceManySets(m);
      continue;
    }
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

namespace {

// The sets around one vertex by the bits of a key: a key is up to 16 chosen
// bits of a mask, and a set sharing no bit with a mask has a key inside the
// key of the mask's complement, so it is in one of the buckets of that key's
// subsets.
class TKeyBuckets {
 public:
  TKeyBuckets(const uint32_t* KeyBits, int KeyWidth, const std::vector<uint32_t>& Masks) : Width(KeyWidth) {
    std::copy(KeyBits, KeyBits + Width, Bits);
    const size_t count = Masks.size();
    Start.assign((size_t{1} << Width) + 1, 0);
    for (const uint32_t mask : Masks) ++Start[KeyOf(mask) + 1];
    for (size_t k = 1; k < Start.size(); ++k) Start[k] += Start[k - 1];
    Sets.resize(count);
    SetMasks.resize(count);
    std::vector<uint32_t> fill(Start.begin(), Start.end() - 1);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t at = fill[KeyOf(Masks[i])]++;
      Sets[at] = static_cast<uint32_t>(i);
      SetMasks[at] = Masks[i];
    }
  }

  uint32_t KeyOf(uint32_t Mask) const {
    uint32_t key = 0;
    for (int i = 0; i < Width; ++i) key |= (Mask >> Bits[i] & 1u) << i;
    return key;
  }

  // Adds to Apart every set sharing no bit with Mask, bucket by bucket;
  // Free is KeyOf(~Mask).
  void FindApart(uint32_t Mask, uint32_t Free, std::vector<uint32_t>& Apart) const {
    for (uint32_t sub = Free;; sub = (sub - 1) & Free) {
      for (uint32_t at = Start[sub], end = Start[sub + 1]; at < end; ++at) {
        if ((SetMasks[at] & Mask) == 0) Apart.push_back(Sets[at]);
      }
      if (sub == 0) break;
    }
  }

 private:
  int Width;
  uint32_t Bits[16] = {};
  std::vector<uint32_t> Start;     // per key, where its bucket starts in Sets (one more at the end)
  std::vector<uint32_t> Sets;      // the sets, bucket by bucket, in list order within a bucket
  std::vector<uint32_t> SetMasks;  // their masks, beside them for the scan
};

}  // namespace

// Where many sets meet, summing every set that shares a bit with each set
// costs the square of their number (65535 faces with a mask each around one
// vertex took minutes), so the sum is taken as the total less the sets that
// share no bit with it, which are few when masks are many. Those are found
// through buckets keyed by bits of the masks (a set sharing no bit has a key
// inside the complement's key). Two keys of different bits are kept, and
// each set looks through the one where its complement's key has fewer bits,
// so fewer buckets; when both have too many, the sets are found 64 at a time
// from per-bit sets. The sums are in double precision, rounded once: the
// exact order of the float additions cannot be kept without the square cost,
// so only these vertices round differently from a set-by-set sum.
void TCornerVertices::PlaceManySets(uint32_t M) {
  std::vector<uint32_t> sets;
  sets.reserve(SetCount[M]);
  for (uint32_t at = FirstBits[M]; at != kEnd; at = BitsAround[at].Next) sets.push_back(at);
  const size_t count = sets.size();
  const size_t words = (count + 63) / 64;
  // without[b * words + w]: the sets among sets[64w, 64w + 64) lacking bit b.
  std::vector<uint64_t> without(32 * words, 0);
  std::vector<uint32_t> masks(count);
  uint32_t setsWithBit[32] = {};
  double total[3] = {0, 0, 0};
  int64_t totalCount = 0;
  for (size_t i = 0; i < count; ++i) {
    const TBitsAround& bits = BitsAround[sets[i]];
    masks[i] = bits.Mask;
    for (uint32_t b = 0; b < 32; ++b) {
      if ((bits.Mask >> b & 1u) == 0) {
        without[b * words + i / 64] |= uint64_t{1} << (i % 64);
      } else {
        ++setsWithBit[b];
      }
    }
    total[0] += bits.Sum.X;
    total[1] += bits.Sum.Y;
    total[2] += bits.Sum.Z;
    totalCount += bits.Count;
  }
  // The keys: the bits most sets have, so that a set's complement has few of
  // them, dealt alternately to the two keys (each up to 16 bits).
  uint32_t byUse[32];
  for (uint32_t b = 0; b < 32; ++b) byUse[b] = b;
  std::stable_sort(byUse, byUse + 32, [&](uint32_t A, uint32_t B) { return setsWithBit[A] > setsWithBit[B]; });
  const int keyWidth = std::min(16, static_cast<int>(std::bit_width(count)));
  uint32_t keyBits[2][16];
  for (int i = 0; i < keyWidth; ++i) {
    keyBits[0][i] = byUse[2 * i];
    keyBits[1][i] = byUse[2 * i + 1];
  }
  const TKeyBuckets keys[2] = {{keyBits[0], keyWidth, masks}, {keyBits[1], keyWidth, masks}};
  // Subtracting from a total that is not finite would lose finite sums.
  const bool finiteTotal = std::isfinite(total[0]) && std::isfinite(total[1]) && std::isfinite(total[2]);
  std::vector<uint32_t> apart;
  std::vector<uint64_t> apartFlags(words, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t mask = masks[i];
    apart.clear();
    const uint32_t free[2] = {keys[0].KeyOf(~mask), keys[1].KeyOf(~mask)};
    const int k = std::popcount(free[1]) < std::popcount(free[0]) ? 1 : 0;
    if ((size_t{1} << std::popcount(free[k])) <= words * 8) {
      keys[k].FindApart(mask, free[k], apart);
    } else {
      uint32_t bitList[32];
      int bitCount = 0;
      for (uint32_t rest = mask; rest != 0; rest &= rest - 1) bitList[bitCount++] = std::countr_zero(rest);
      for (size_t w = 0; w < words; ++w) {
        uint64_t word = ~uint64_t{0};
        for (int b = 0; b < bitCount && word != 0; ++b) word &= without[bitList[b] * words + w];
        for (; word != 0; word &= word - 1) apart.push_back(static_cast<uint32_t>(w * 64 + std::countr_zero(word)));
      }
    }
    double sum[3] = {0, 0, 0};
    int64_t sumCount = 0;
    const auto add = [&](size_t Set) {
      const TBitsAround& bits = BitsAround[sets[Set]];
      sum[0] += bits.Sum.X;
      sum[1] += bits.Sum.Y;
      sum[2] += bits.Sum.Z;
      sumCount += bits.Count;
    };
    if (finiteTotal && apart.size() <= count / 2) {
      // In list order, as the one key gave them: the same rounding whichever key found them.
      std::sort(apart.begin(), apart.end());
      for (const uint32_t set : apart) add(set);
      for (int c = 0; c < 3; ++c) sum[c] = total[c] - sum[c];
      sumCount = totalCount - sumCount;
    } else {
      for (const uint32_t set : apart) apartFlags[set / 64] |= uint64_t{1} << (set % 64);
      for (size_t set = 0; set < count; ++set) {
        if ((apartFlags[set / 64] >> (set % 64) & 1u) == 0) add(set);
      }
      for (const uint32_t set : apart) apartFlags[set / 64] = 0;
    }
    const double divisor = -static_cast<double>(sumCount);
    TVec3f normal{static_cast<float>(sum[0] / divisor), static_cast<float>(sum[1] / divisor),
                  static_cast<float>(sum[2] / divisor)};
    VecNormalize(normal);
    BitsAround[sets[i]].Vertex = Place(MixedVertex[M], normal);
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

uint32_t TCornerVertices::FindSet(uint32_t M, uint32_t Mask) const {
  if (SetCount[M] > kShortList) {
    const auto found = SetIndex.find(uint64_t{M} << 32 | Mask);
    return found == SetIndex.end() ? kEnd : found->second;
  }
  uint32_t at = FirstBits[M];
  while (at != kEnd && BitsAround[at].Mask != Mask) at = BitsAround[at].Next;
  return at;
}

uint32_t TCornerVertices::MixedCorner(uint32_t V, uint32_t Mask) const {
  const uint32_t at = FindSet(MixedNumber[V], Mask);
  // kEnd is not reached: every drawn face's bits were summed at its mixed vertices.
  return at == kEnd ? V : BitsAround[at].Vertex;
}

size_t TCornerVertices::TPlacedHash::operator()(const TPlacedKey& K) const {
  uint64_t h = (uint64_t{K.V} << 32 | K.X) * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t{K.Y} << 32 | K.Z) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h ^ (h >> 29));
}

// The drawing vertex of vertex V with Normal: V's own slot for the first
// normal asked there, then one vertex more for each other normal.
uint32_t TCornerVertices::Place(uint32_t V, const TVec3f& Normal) {
  if (Next[V] == kUnclaimed) {
    Next[V] = kEnd;
    Object.Normals[V] = Normal;
    return V;
  }
  const auto key = [V](const TVec3f& N) {
    return TPlacedKey{V, std::bit_cast<uint32_t>(N.X), std::bit_cast<uint32_t>(N.Y), std::bit_cast<uint32_t>(N.Z)};
  };
  // The first kShortList of the chain are walked; a chain longer than that
  // is in the index whole.
  uint32_t walked = 0;
  uint32_t at = V;
  for (; at != kEnd && walked < kShortList; at = Next[at], ++walked) {
    if (SameBits(NormalOf(at), Normal)) return at;
  }
  const bool indexed = at != kEnd;
  if (indexed) {
    const auto found = PlacedIndex.find(key(Normal));
    if (found != PlacedIndex.end()) return found->second;
  }
  const auto added = static_cast<uint32_t>(Tails ? OwnCount + Object.AddedNormals.size() : Object.Normals.size());
  // Copied before the arrays grow: a reference into them would not survive it.
  // (V is one of the object's own vertices.)
  const TVec3f position = Tails ? Vertices[V] : Object.Positions[V];
  const TTexCoord2f texCoord =
      !Tails ? Object.TexCoords[V] : (V < SourceTexCoordCount ? SourceTexCoords[V] : TTexCoord2f{});
  Object.Positions.push_back(position);
  (Tails ? Object.AddedNormals : Object.Normals).push_back(Normal);
  Object.TexCoords.push_back(texCoord);
  Object.SplitFrom.push_back(V);
  Next.push_back(Next[V]);
  Next[V] = added;
  if (indexed) {
    PlacedIndex.emplace(key(Normal), added);
  } else if (walked == kShortList) {  // the chain has just become longer than kShortList
    for (uint32_t place = V; place != kEnd; place = Next[place]) PlacedIndex.emplace(key(NormalOf(place)), place);
  }
  return added;
}
