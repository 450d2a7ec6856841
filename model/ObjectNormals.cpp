// Smooth per-vertex normals of a mesh object: the area-weighted average of the
// normals of the faces that name a vertex, scaled to unit length.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Lanes.h"
#include "Object3D.h"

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

// Every distinct vertex a face names receives its normal once, in face
// order; faces naming a vertex the object lacks are left out. Each face
// normal is VecCross(P0 - P2, P2 - P1) bit for bit: float differences, the
// cross product's products (exact) and differences in double precision,
// rounded once to float.
V3DS_VECTOR_WIDTHS
void SumFaceNormals(const TVec3f* Vertices, size_t VertexCount, const TFace3* Faces, size_t FaceCount, TSum* Sums) {
  const TFloat4 counted = {0.0f, 0.0f, 0.0f, 1.0f};
  for (size_t f = 0; f < FaceCount; ++f) {
    const uint32_t a = Faces[f].A, b = Faces[f].B, c = Faces[f].C;
    const uint32_t highest = std::max(a, std::max(b, c));
    if (highest >= VertexCount) continue;
    TFloat4 normal;
    if (highest + 1 < VertexCount) {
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
    // A face naming one vertex twice adds its normal to it once.
    Sums[a].Value += normal;
    if (b != a) Sums[b].Value += normal;
    if (c != a && c != b) Sums[c].Value += normal;
  }
}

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
V3DS_VECTOR_WIDTHS
void FinishNormals(const TSum* __restrict Sums, size_t VertexCount, float* __restrict Normals) {
  const float* sums = reinterpret_cast<const float*>(Sums);
  for (size_t v = 0; v < VertexCount; ++v) {
    const float* sum = sums + 4 * v;
    const float divisor = 0.0f - sum[3];  // +0 for no face, as -0 (an int) is
    const float x = sum[0] / divisor;
    const float y = sum[1] / divisor;
    const float z = sum[2] / divisor;
    const double dx = x, dy = y, dz = z;
    const float length = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    const float scale = length > 0.0f ? length : 1.0f;
    Normals[3 * v] = x / scale;
    Normals[3 * v + 1] = y / scale;
    Normals[3 * v + 2] = z / scale;
  }
}

}  // namespace

void T3DObject::CalculateNormals() {
  // One pass over the faces, adding each face's normal into the sums of the
  // distinct vertices it names. Every vertex receives the same additions in
  // the same (ascending face) order as a scan of all faces per vertex would
  // make, so the sums are bit for bit the same at a fraction of the cost.
  // A second pass turns the sums into the normals.
  const size_t vertexCount = Vertices.size();
  std::vector<TSum> sums(vertexCount, TSum{TFloat4{0.0f, 0.0f, 0.0f, 0.0f}});
  SumFaceNormals(Vertices.data(), vertexCount, Faces.data(), Faces.size(), sums.data());
  Normals.resize(vertexCount);
  static_assert(sizeof(TVec3f) == 3 * sizeof(float));
  FinishNormals(sums.data(), vertexCount, reinterpret_cast<float*>(Normals.data()));
}
