/*
 * Turns a column-major 4x4 float matrix (axes in M[0..2], M[4..6], M[8..10], translation in
 * M[12..14]) into glTF node transforms of translation, unit quaternion and scale. Decompose reads
 * one such transform, folding a mirror into a negative X scale and keeping the identity rotation
 * when an axis is degenerate. ExactChain handles axes that are not at right angles, which one
 * transform cannot hold: it splits the linear part by singular values into a rotation U (with the
 * translation), a scale Sigma and a rotation Vt. Nested as parent 0, then 1, then child 2, they
 * multiply back to the matrix.
 */
#include "NodeTransform.h"

#include <algorithm>
#include <cmath>

namespace gltfnodes {

TVector Sub(const TVector& A, const TVector& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TVector Cross(const TVector& A, const TVector& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Dot(const TVector& A, const TVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
double Length(const TVector& V) { return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z); }
TVector Scaled(const TVector& V, double S) { return {V.X * S, V.Y * S, V.Z * S}; }
TVector VectorOf(const float* V) { return {V[0], V[1], V[2]}; }

// X, Y, Z are the matrix's columns. The branch is chosen by the largest of the trace and the
// diagonal entries, so s is never the square root of a small number. A zero or non-finite length
// gives the identity.
std::array<double, 4> QuaternionOf(const TVector& X, const TVector& Y, const TVector& Z) {
  const double m00 = X.X, m10 = X.Y, m20 = X.Z, m01 = Y.X, m11 = Y.Y, m21 = Y.Z, m02 = Z.X, m12 = Z.Y, m22 = Z.Z;
  std::array<double, 4> q{};
  const double trace = m00 + m11 + m22;
  if (trace > 0) {
    const double s = 2.0 * std::sqrt(trace + 1.0);
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(n > 0) || !std::isfinite(n)) return {0, 0, 0, 1};
  for (double& v : q) v /= n;
  return q;
}

// A zero, infinite or NaN length gives the identity rather than a division by zero.
std::array<double, 4> UnitQuaternion(double X, double Y, double Z, double W) {
  const double n = std::sqrt(X * X + Y * Y + Z * Z + W * W);
  if (!(n > 0) || !std::isfinite(n)) return {0, 0, 0, 1};
  return {X / n, Y / n, Z / n, W / n};
}

TGltfTransform Decompose(const float* M) {
  TGltfTransform t;
  TVector x{M[0], M[1], M[2]}, y{M[4], M[5], M[6]}, z{M[8], M[9], M[10]};
  t.Translation[0] = M[12];
  t.Translation[1] = M[13];
  t.Translation[2] = M[14];
  double sx = Length(x), sy = Length(y), sz = Length(z);
  // A zero-length axis makes the scales the whole result, and the rotation stays the identity.
  if (!(sx > 0 && sy > 0 && sz > 0)) {  // flat: no rotation can be read from it
    t.Scale[0] = sx;
    t.Scale[1] = sy;
    t.Scale[2] = sz;
    return t;
  }
  const TVector cross = Cross(x, y);
  // A negative determinant is a mirror, and it goes into X. For example, diag(-1, 1, 1) gives x
  // cross y = (0, 0, -1) against z = (0, 0, 1), so the scale is (-1, 1, 1) and the rotation is the
  // identity.
  if (cross.X * z.X + cross.Y * z.Y + cross.Z * z.Z < 0) {
    sx = -sx;
    x = Scaled(x, -1);
  }
  // Z keeps its direction, and Y and X are rebuilt from cross products so the rotation is exactly
  // orthonormal. Any shear between the axes is dropped, while sy stays the original Y's length.
  z = Scaled(z, 1 / sz);
  x = Scaled(x, 1 / std::fabs(sx));
  y = Cross(z, x);
  const double ly = Length(y);
  if (!(ly > 0) || !std::isfinite(ly)) {  // X along Z: no rotation can be read either
    t.Scale[0] = sx;
    t.Scale[1] = sy;
    t.Scale[2] = sz;
    return t;
  }
  y = Scaled(y, 1 / ly);
  x = Cross(y, z);
  const std::array<double, 4> q = QuaternionOf(x, y, z);
  std::copy(q.begin(), q.end(), t.Rotation);
  t.Scale[0] = sx;
  t.Scale[1] = sy;
  t.Scale[2] = sz;
  return t;
}

namespace {

// The eigenvalues (on A's diagonal after) and eigenvectors (V's columns) of
// a symmetric 3x3 matrix, by Jacobi rotations: a handful of sweeps reach
// double precision for three by three.
void SymmetricEigen(double (&A)[3][3], double (&V)[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) V[i][j] = i == j ? 1.0 : 0.0;
  }
  for (int sweep = 0; sweep < 32; ++sweep) {
    const double off = A[0][1] * A[0][1] + A[0][2] * A[0][2] + A[1][2] * A[1][2];
    const double diagonal = A[0][0] * A[0][0] + A[1][1] * A[1][1] + A[2][2] * A[2][2];
    // The loop stops once the squared off-diagonal entries fall below 1e-30 of the squared
    // diagonal. It gives up after 32 sweeps.
    if (!(off > 1e-30 * diagonal)) return;
    for (const auto& [p, q] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
      // Zero entries are skipped; this also keeps theta from dividing by zero.
      if (A[p][q] == 0.0) continue;
      const double theta = (A[q][q] - A[p][p]) / (2.0 * A[p][q]);
      // The smaller root of t^2 + 2 theta t - 1 = 0 keeps the rotation angle at most 45 degrees,
      // which keeps the step numerically stable.
      const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
      const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
      for (int k = 0; k < 3; ++k) {  // A P
        const double kp = A[k][p], kq = A[k][q];
        A[k][p] = c * kp - s * kq;
        A[k][q] = s * kp + c * kq;
      }
      for (int k = 0; k < 3; ++k) {  // Pt (A P)
        const double pk = A[p][k], qk = A[q][k];
        A[p][k] = c * pk - s * qk;
        A[q][k] = s * pk + c * qk;
      }
      for (int k = 0; k < 3; ++k) {  // V P
        const double kp = V[k][p], kq = V[k][q];
        V[k][p] = c * kp - s * kq;
        V[k][q] = s * kp + c * kq;
      }
    }
  }
}

TVector Times(const float* M, const TVector& V) {
  return {M[0] * V.X + M[4] * V.Y + M[8] * V.Z, M[1] * V.X + M[5] * V.Y + M[9] * V.Z,
          M[2] * V.X + M[6] * V.Y + M[10] * V.Z};
}

}  // namespace

std::vector<TGltfTransform> ExactChain(const float* M) {
  const TVector x = VectorOf(M), y = VectorOf(M + 4), z = VectorOf(M + 8);
  const double xx = Dot(x, x), yy = Dot(y, y), zz = Dot(z, z);
  const double largest = std::max({xx, yy, zz});
  const double skew = std::max({std::fabs(Dot(x, y)), std::fabs(Dot(x, z)), std::fabs(Dot(y, z))});
  // Axes at right angles (within what a float's rounding leaves), or no
  // axes to speak of: one node, as before.
  if (!(largest > 0) || !std::isfinite(largest) || !(skew > 1e-6 * largest)) return {Decompose(M)};

  // A is MtM, the Gram matrix of the columns. Its eigenvalues are the squared singular values,
  // which are clamped at 0 below against rounding.
  double A[3][3] = {{xx, Dot(x, y), Dot(x, z)}, {Dot(x, y), yy, Dot(y, z)}, {Dot(x, z), Dot(y, z), zz}};
  double V[3][3];
  SymmetricEigen(A, V);
  TVector v[3], u[3];
  double sigma[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = {V[0][i], V[1][i], V[2][i]};
    sigma[i] = std::sqrt(std::max(A[i][i], 0.0));
  }
  // Flat (a zero singular value): nothing to turn the mesh's missing axis by.
  if (!(std::min({sigma[0], sigma[1], sigma[2]}) > 1e-7 * std::max({sigma[0], sigma[1], sigma[2]}))) {
    return {Decompose(M)};
  }
  // Flipping v2 makes V a proper rotation, so QuaternionOf can read it.
  if (Dot(Cross(v[0], v[1]), v[2]) < 0) v[2] = Scaled(v[2], -1);
  // U's columns: M v / sigma, made exactly orthonormal; a mirror shows as
  // the third one pointing against M v2, and goes into that axis's scale.
  u[0] = Scaled(Times(M, v[0]), 1 / sigma[0]);
  u[0] = Scaled(u[0], 1 / Length(u[0]));
  u[1] = Times(M, v[1]);
  u[1] = Sub(u[1], Scaled(u[0], Dot(u[0], u[1])));
  u[1] = Scaled(u[1], 1 / Length(u[1]));
  u[2] = Cross(u[0], u[1]);
  if (Dot(u[2], Times(M, v[2])) < 0) sigma[2] = -sigma[2];

  std::vector<TGltfTransform> chain(3);
  chain[0].Translation[0] = M[12];
  chain[0].Translation[1] = M[13];
  chain[0].Translation[2] = M[14];
  const std::array<double, 4> turn = QuaternionOf(u[0], u[1], u[2]);
  std::copy(turn.begin(), turn.end(), chain[0].Rotation);
  std::copy(sigma, sigma + 3, chain[1].Scale);
  // Vt: its columns are V's rows.
  const std::array<double, 4> back = QuaternionOf({v[0].X, v[1].X, v[2].X}, {v[0].Y, v[1].Y, v[2].Y}, {v[0].Z, v[1].Z, v[2].Z});
  std::copy(back.begin(), back.end(), chain[2].Rotation);
  return chain;
}

}  // namespace gltfnodes
