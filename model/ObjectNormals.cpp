// Smooth per-vertex normals of a mesh object: the area-weighted average of the
// normals of the faces that name a vertex, scaled to unit length.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Lanes.h"
#include "Object3D.h"

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__) && (defined(__GNUC__) || defined(__clang__))
#define V3DS_X86_FACE_PASS 1
#include <immintrin.h>  // Required for: the AVX-512 conversions between floats and doubles
#else
#define V3DS_X86_FACE_PASS 0
#endif

namespace {

// A vector and the next one's X.
TFloat4 Load4(const TVec3f* V) { return LoadFloat4(V); }

// A vertex's sum: the face normals added, and in the fourth lane the number
// of faces (a float counts exactly far beyond the 65535 faces of a list).
struct TSum {
  TFloat4 Value;
};

// Normals are mostly arithmetic that is the same for every face and every
// vertex, so both passes are written for the processor's vector registers
// and compiled for each width it may have.

// Adds a face's normal, with 1 in the count lane, to the sums of the
// distinct vertices it names: a face naming one vertex twice adds to it once.
inline void AddToCorners(TSum* Sums, uint32_t A, uint32_t B, uint32_t C, TFloat4 Normal) {
  Sums[A].Value += Normal;
  if (B != A) Sums[B].Value += Normal;
  if (C != A && C != B) Sums[C].Value += Normal;
}

// One face's contribution, added to its corners' sums; a face naming a vertex
// the object lacks is left out. The normal is VecCross(P0 - P2, P2 - P1) bit
// for bit: float differences, the cross product's products (exact) and
// differences in double precision, rounded once to float.
inline void AddFace(const TVec3f* Vertices, size_t VertexCount, const TFace3& Face, TSum* Sums) {
  const TFloat4 counted = {0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t a = Face.A, b = Face.B, c = Face.C;
  const uint32_t highest = std::max(a, std::max(b, c));
  if (highest >= VertexCount) return;
  TFloat4 normal;
  if (static_cast<size_t>(highest) + 1 < VertexCount) {
    // Four-float loads read one float past the vertex: the last vertex
    // takes the path below, which reads no further than it.
    const TFloat4 p0 = Load4(Vertices + a), p1 = Load4(Vertices + b), p2 = Load4(Vertices + c);
    const TDouble4 e1 = __builtin_convertvector(p0 - p2, TDouble4);
    const TDouble4 e2 = __builtin_convertvector(p2 - p1, TDouble4);
    const TDouble4 cross = __builtin_shufflevector(e1, e1, 1, 2, 0, 3) * __builtin_shufflevector(e2, e2, 2, 0, 1, 3) -
                           __builtin_shufflevector(e1, e1, 2, 0, 1, 3) * __builtin_shufflevector(e2, e2, 1, 2, 0, 3);
    normal = __builtin_convertvector(cross, TFloat4);
  } else {
    TVec3f e1, e2, n;
    VecSub(Vertices[a], Vertices[c], e1);
    VecSub(Vertices[c], Vertices[b], e2);
    VecCross(e1, e2, n);
    normal = TFloat4{n.X, n.Y, n.Z, 0.0f};
  }
  normal[3] = 0.0f;
  normal += counted;
  AddToCorners(Sums, a, b, c, normal);
}

// Every distinct vertex a face names receives its normal once, in face
// order.
V3DS_VECTOR_WIDTHS
void SumFaceNormals(const TVec3f* Vertices, size_t VertexCount, const TFace3* Faces, size_t FaceCount, TSum* Sums) {
  for (size_t f = 0; f < FaceCount; ++f) AddFace(Vertices, VertexCount, Faces[f], Sums);
}

#if V3DS_X86_FACE_PASS
// The same pass for AVX-512, a block of faces at a time: first the normals of
// the block's faces, two faces at a time, into a small buffer, then their
// additions to the sums in face order. Apart, each loop keeps the processor
// busy; interleaved, the additions wait on the normals' long chains of
// conversions and shuffles. For a pair of faces, the corners fill the halves
// of one register, their differences widen to the eight double lanes of
// another, and each 256-bit half makes one face's cross product, lane for
// lane the arithmetic above (the same operations on the same operands in the
// same order, no fused multiply-add). A face that names the last vertex or
// one the object lacks ends the block's pairs; it and the rest of the block
// go face by face above.
__attribute__((target("avx512f")))
void SumFaceNormalsAvx512(const TVec3f* Vertices, size_t VertexCount, const TFace3* Faces, size_t FaceCount,
                          TSum* Sums) {
  typedef float TFloat8 __attribute__((vector_size(32)));
  typedef double TDouble8 __attribute__((vector_size(64)));
  const TFloat8 counted = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  const TFloat8 zero = {};
  constexpr size_t kBlock = 512;  // 8 KB of normals, in the first-level cache
  TFloat4 normals[kBlock];
  for (size_t start = 0; start < FaceCount; start += kBlock) {
    const TFace3* faces = Faces + start;
    const size_t count = std::min(kBlock, FaceCount - start);
    size_t f = 0;
    for (; f + 2 <= count; f += 2) {
      const TFace3& g = faces[f];
      const TFace3& h = faces[f + 1];
      const uint32_t highest = std::max(std::max(std::max(g.A, g.B), std::max(g.C, h.A)), std::max(h.B, h.C));
      if (static_cast<size_t>(highest) + 1 >= VertexCount) break;
      const TFloat4 ga = Load4(Vertices + g.A), gb = Load4(Vertices + g.B), gc = Load4(Vertices + g.C);
      const TFloat4 ha = Load4(Vertices + h.A), hb = Load4(Vertices + h.B), hc = Load4(Vertices + h.C);
      const TFloat8 p0 = __builtin_shufflevector(ga, ha, 0, 1, 2, 3, 4, 5, 6, 7);
      const TFloat8 p1 = __builtin_shufflevector(gb, hb, 0, 1, 2, 3, 4, 5, 6, 7);
      const TFloat8 p2 = __builtin_shufflevector(gc, hc, 0, 1, 2, 3, 4, 5, 6, 7);
      // The compiler would widen (and below, narrow) a half at a time; the
      // zero-masked forms with every lane kept are one instruction each.
      const TDouble8 e1 = reinterpret_cast<TDouble8>(_mm512_maskz_cvtps_pd(0xFF, reinterpret_cast<__m256>(p0 - p2)));
      const TDouble8 e2 = reinterpret_cast<TDouble8>(_mm512_maskz_cvtps_pd(0xFF, reinterpret_cast<__m256>(p2 - p1)));
      // Within each half: (y, z, x, w) times (z, x, y, w), less (z, x, y, w)
      // times (y, z, x, w).
      const TDouble8 cross = __builtin_shufflevector(e1, e1, 1, 2, 0, 3, 5, 6, 4, 7) *
                                 __builtin_shufflevector(e2, e2, 2, 0, 1, 3, 6, 4, 5, 7) -
                             __builtin_shufflevector(e1, e1, 2, 0, 1, 3, 6, 4, 5, 7) *
                                 __builtin_shufflevector(e2, e2, 1, 2, 0, 3, 5, 6, 4, 7);
      const TFloat8 narrow = reinterpret_cast<TFloat8>(_mm512_maskz_cvtpd_ps(0xFF, reinterpret_cast<__m512d>(cross)));
      const TFloat8 pair = __builtin_shufflevector(narrow, zero, 0, 1, 2, 8, 4, 5, 6, 8) + counted;
      std::memcpy(&normals[f], &pair, sizeof pair);
    }
    for (size_t k = 0; k < f; ++k) AddToCorners(Sums, faces[k].A, faces[k].B, faces[k].C, normals[k]);
    for (; f < count; ++f) AddFace(Vertices, VertexCount, faces[f], Sums);
  }
}
#endif

// Writes each vertex's normal: Sum / -Count, then unit length.
// This is VecDivide followed by VecNormalize, bit for bit:
// - a float quotient of two floats worked out in double precision and
//   rounded once to float is the float quotient itself (a double holds more
//   than twice a float's digits), so the normalising divisions are float
//   divisions;
// - the length is worked out in double precision as VecLength does, and is
//   either +0, positive (infinity included) or not a number, so "not zero and
//   not a number" is "greater than zero", and dividing by 1 where it is not
//   leaves a component exactly as it is.
// A vertex no face names divides 0 by +0.0 and keeps the resulting
// not-a-number components.
//
// A block of vertices at a time, the sums are first taken apart into one
// array a component, and the normals put together from such arrays at the
// end: the arithmetic in between then runs on whole vectors of one component
// with no shuffling, which costs less than the shuffles it spares.
V3DS_VECTOR_WIDTHS
void FinishNormals(const TSum* __restrict Sums, size_t VertexCount, float* __restrict Normals) {
  constexpr size_t kBlock = 256;  // 7 KB of arrays, in the first-level cache
  float sumX[kBlock], sumY[kBlock], sumZ[kBlock], count[kBlock];
  float normalX[kBlock], normalY[kBlock], normalZ[kBlock];
  const float* sums = reinterpret_cast<const float*>(Sums);
  for (size_t start = 0; start < VertexCount; start += kBlock) {
    const size_t n = std::min(kBlock, VertexCount - start);
    const float* in = sums + 4 * start;
    for (size_t v = 0; v < n; ++v) {
      sumX[v] = in[4 * v];
      sumY[v] = in[4 * v + 1];
      sumZ[v] = in[4 * v + 2];
      count[v] = in[4 * v + 3];
    }
    for (size_t v = 0; v < n; ++v) {
      const float divisor = 0.0f - count[v];  // +0 for no face, as -0 (an int) is
      const float x = sumX[v] / divisor;
      const float y = sumY[v] / divisor;
      const float z = sumZ[v] / divisor;
      const double dx = x, dy = y, dz = z;
      const float length = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
      const float scale = length > 0.0f ? length : 1.0f;
      normalX[v] = x / scale;
      normalY[v] = y / scale;
      normalZ[v] = z / scale;
    }
    float* out = Normals + 3 * start;
    for (size_t v = 0; v < n; ++v) {
      out[3 * v] = normalX[v];
      out[3 * v + 1] = normalY[v];
      out[3 * v + 2] = normalZ[v];
    }
  }
}

// The face pass for this processor: the AVX-512 one where it runs.
using TFacePass = void (*)(const TVec3f*, size_t, const TFace3*, size_t, TSum*);
TFacePass ChooseFacePass() {
#if V3DS_X86_FACE_PASS
  if (__builtin_cpu_supports("avx512f")) return SumFaceNormalsAvx512;
#endif
  return SumFaceNormals;
}

}  // namespace

void T3DObject::CalculateNormals() {
  // One pass over the faces, adding each face's normal into the sums of the
  // distinct vertices it names. Every vertex receives the same additions in
  // the same (ascending face) order as a scan of all faces per vertex would
  // make, so the sums are bit for bit the same at a fraction of the cost.
  // A second pass turns the sums into the normals.
  static const TFacePass sumFaceNormals = ChooseFacePass();
  const size_t vertexCount = Vertices.size();
  std::vector<TSum> sums(vertexCount, TSum{TFloat4{0.0f, 0.0f, 0.0f, 0.0f}});
  sumFaceNormals(Vertices.data(), vertexCount, Faces.data(), Faces.size(), sums.data());
  Normals.resize(vertexCount);
  static_assert(sizeof(TVec3f) == 3 * sizeof(float));
  FinishNormals(sums.data(), vertexCount, reinterpret_cast<float*>(Normals.data()));
}
