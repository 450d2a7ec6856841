// Matrix and quaternion arithmetic for node transforms.
#include "Matrix4.h"

#include <algorithm>
#include <cmath>

namespace keyframer {

// Full product in column-major layout: out(r,c) is the sum over k of A(r,k) * B(k,c), where A(r,k)
// sits at A[k*4+r] and B(k,c) at B[c*4+k].
TMatrix4 Multiply(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += A[static_cast<size_t>(k * 4 + r)] * B[static_cast<size_t>(c * 4 + k)];
      out[static_cast<size_t>(c * 4 + r)] = sum;
    }
  }
  return out;
}

// The last rows of both matrices are taken as 0 0 0 1 and never read. Each column's upper three
// entries are A's 3x3 times B's column. A matrix that is not affine gives a wrong product, not an
// error.
TMatrix4 MultiplyAffine(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 out;
  for (size_t c = 0; c < 4; ++c) {
    const float b0 = B[c * 4], b1 = B[c * 4 + 1], b2 = B[c * 4 + 2];
    for (size_t r = 0; r < 3; ++r) out[c * 4 + r] = A[r] * b0 + A[4 + r] * b1 + A[8 + r] * b2;
    out[c * 4 + 3] = 0.0f;
  }
  // B's translation reached column 3 through the loop above. A's translation is added here, once,
  // because B[15] is taken as 1.
  for (size_t r = 0; r < 3; ++r) out[12 + r] += A[12 + r];
  out[15] = 1.0f;
  return out;
}

// Scaling column c of the rotation by Scale[c] gives R * S, so scaling comes before turning. For
// example, Scale {2,1,1} doubles the first column and stretches a point's X before it is rotated.
TMatrix4 TranslateRotateScale(const TVector3& Position, const TQuat& Q, const TVector3& Scale) {
  TMatrix4 m = Rotation(Q);
  for (size_t c = 0; c < 3; ++c) {
    for (size_t r = 0; r < 3; ++r) m[c * 4 + r] *= Scale[c];
  }
  m[12] = Position[0];
  m[13] = Position[1];
  m[14] = Position[2];
  return m;
}

TMatrix4 Translation(const TVector3& T) {
  TMatrix4 m = kIdentity;
  m[12] = T[0];
  m[13] = T[1];
  m[14] = T[2];
  return m;
}

TMatrix4 Scaling(const TVector3& S) {
  TMatrix4 m = kIdentity;
  m[0] = S[0];
  m[5] = S[1];
  m[10] = S[2];
  return m;
}

TMatrix4 Rotation(const TQuat& Q) {
  const float n = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  // A zero, NaN or overflowing squared length gives no rotation. Dividing by n instead of
  // normalizing makes any length give a pure rotation: (0,0,0,2) gives s = 0.5, every product
  // except W*W-free terms is 0, and the result is the identity.
  if (!(n > 0.0f) || !std::isfinite(n)) return kIdentity;
  const float s = 2.0f / n;
  const float xs = Q.X * s, ys = Q.Y * s, zs = Q.Z * s;
  const float wx = Q.W * xs, wy = Q.W * ys, wz = Q.W * zs;
  const float xx = Q.X * xs, xy = Q.X * ys, xz = Q.X * zs;
  const float yy = Q.Y * ys, yz = Q.Y * zs, zz = Q.Z * zs;
  return {1.0f - (yy + zz), xy + wz,          xz - wy,          0.0f,  //
          xy - wz,          1.0f - (xx + zz), yz + wx,          0.0f,  //
          xz + wy,          yz - wx,          1.0f - (xx + yy), 0.0f,  //
          0.0f,             0.0f,             0.0f,             1.0f};
}

// A negative result means mirrored axes; the node tree's InverseAxesOf branches on this sign.
float Determinant(const TMatrix4& M) {
  // Of the upper 3 x 3: every matrix here is affine.
  return M[0] * (M[5] * M[10] - M[9] * M[6]) - M[4] * (M[1] * M[10] - M[9] * M[2]) +
         M[8] * (M[1] * M[6] - M[5] * M[2]);
}

bool IsFinite(const TMatrix4& M) {
  return std::all_of(M.begin(), M.end(), [](float Value) { return std::isfinite(Value); });
}

TMatrix4 AffineInverse(const TMatrix4& M) {
  // The cofactors and the determinant are worked in double and cast back only at the end, which
  // keeps more precision for nearly flat axes.
  const double a = M[0], b = M[4], c = M[8], d = M[1], e = M[5], f = M[9], g = M[2], h = M[6], i = M[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (det == 0.0 || !std::isfinite(det)) return kIdentity;
  // This is the adjugate divided by the determinant, with M's 3x3 read as rows [a b c; d e f; g h
  // i]. Note that b = M[4] is row 0, column 1.
  const double inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                         (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  // inv is row major: inv[r * 3 + c].
  TMatrix4 out = kIdentity;
  // Copies the row-major inv into the column-major out.
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) out[static_cast<size_t>(col * 4 + r)] = static_cast<float>(inv[r * 3 + col]);
  }
  // The inverse's translation is -inv * t. For example, a pure translation by (5,0,0) has inv
  // equal to the identity and gets out[12] = -5.
  for (int r = 0; r < 3; ++r) {
    double t = 0.0;
    for (int k = 0; k < 3; ++k) t -= inv[r * 3 + k] * M[static_cast<size_t>(12 + k)];
    out[static_cast<size_t>(12 + r)] = static_cast<float>(t);
  }
  // Axes all but flat have an inverse past what a float holds: taken as no
  // axes, as flat ones are.
  for (const float value : out) {
    if (!std::isfinite(value)) return kIdentity;
  }
  return out;
}

// Applies the 3x3 and adds the translation, so the point is taken with w = 1. The last row is not
// read, and there is no perspective divide.
TVector3 TransformPoint(const TMatrix4& M, const TVector3& P) {
  return {M[0] * P[0] + M[4] * P[1] + M[8] * P[2] + M[12], M[1] * P[0] + M[5] * P[1] + M[9] * P[2] + M[13],
          M[2] * P[0] + M[6] * P[1] + M[10] * P[2] + M[14]};
}

TQuat AxisAngle(const TVector3& Axis, float Angle) {
  const double length = std::sqrt(static_cast<double>(Axis[0]) * Axis[0] + static_cast<double>(Axis[1]) * Axis[1] +
                                  static_cast<double>(Axis[2]) * Axis[2]);
  // An axis shorter than 1e-12 gives the default quaternion (0,0,0,1). s also normalizes the axis:
  // axis (0,0,2) with angle pi gives s = 1/2 and the result (0,0,1,cos(pi/2)).
  if (!(length > 1e-12) || !std::isfinite(length) || !std::isfinite(Angle)) return {};
  const double half = 0.5 * Angle;
  const double s = std::sin(half) / length;
  return {static_cast<float>(Axis[0] * s), static_cast<float>(Axis[1] * s), static_cast<float>(Axis[2] * s),
          static_cast<float>(std::cos(half))};
}

// This is the Hamilton product A*B; rotating by it turns by B first and then by A.
TQuat Multiply(const TQuat& A, const TQuat& B) {
  return {A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y + A.Y * B.W + A.Z * B.X - A.X * B.Z,
          A.W * B.Z + A.Z * B.W + A.X * B.Y - A.Y * B.X, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z};
}

TQuat Normalized(const TQuat& Q) {
  // A zero or non-finite length gives the identity quaternion instead of a division by zero.
  const float n = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
  if (!(n > 0.0f) || !std::isfinite(n)) return {};
  return {Q.X / n, Q.Y / n, Q.Z / n, Q.W / n};
}

float Dot(const TQuat& A, const TQuat& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }

// This is the conjugate. It is the inverse only at unit length; for any other length it is off by
// a factor of the squared length.
TQuat Inverse(const TQuat& Q) { return {-Q.X, -Q.Y, -Q.Z, Q.W}; }

TQuat Ln(const TQuat& Q) {
  const double s = std::sqrt(static_cast<double>(Q.X) * Q.X + static_cast<double>(Q.Y) * Q.Y +
                             static_cast<double>(Q.Z) * Q.Z);
  // atan2 gives the half angle for either sign of W and stays accurate near 0 and pi. For example,
  // (0,0,1,0) has s = 1 and om = pi/2, so the result is (0,0,pi/2,0). A vector part near zero is
  // kept as it is (t = 1).
  const double om = std::atan2(s, static_cast<double>(Q.W));
  const double t = std::fabs(s) < 1e-12 ? 1.0 : om / s;
  return {static_cast<float>(Q.X * t), static_cast<float>(Q.Y * t), static_cast<float>(Q.Z * t), 0.0f};
}

TQuat Exp(const TQuat& Q) {
  const double om = std::sqrt(static_cast<double>(Q.X) * Q.X + static_cast<double>(Q.Y) * Q.Y +
                              static_cast<double>(Q.Z) * Q.Z);
  const double sinom = std::sin(om);
  // Exp undoes Ln on a pure quaternion: Exp((0,0,pi/2,0)) = (0,0,1,cos(pi/2)). Near zero, t = 1 is
  // the limit of sin(om)/om.
  const double t = std::fabs(om) < 1e-12 ? 1.0 : sinom / om;
  return {static_cast<float>(Q.X * t), static_cast<float>(Q.Y * t), static_cast<float>(Q.Z * t),
          static_cast<float>(std::cos(om))};
}

TArc ArcBetween(const TQuat& A, const TQuat& B) {
  // No turn to the shorter way: rotation keys are relative, and a key that
  // turns more than half a revolution means it.
  const double cosine = std::clamp<double>(Dot(A, B), -1.0, 1.0);
  TArc arc;
  // A cosine within 1e-6 of 1 leaves the default arc with Curved false, so Slerp mixes linearly
  // and never divides by a sine near zero.
  if (std::fabs(1.0 - cosine) > 1e-6) {
    arc.Angle = std::acos(cosine);
    arc.Sine = std::sin(arc.Angle);
    arc.Curved = arc.Sine > 1e-9;  // opposite quaternions (one whole turn apart) mix linearly
  }
  return arc;
}

TQuat Slerp(const TQuat& A, const TQuat& B, float T, const TArc& Arc) {
  // Linear weights 1-T and T apply when the arc is flat or opposite, and that result is not
  // renormalized. With a curve of Angle pi/2 and T = 0.5, both weights are sin(pi/4) / 1, about
  // 0.707.
  double wa = 1.0 - T, wb = T;
  if (Arc.Curved) {
    wa = std::sin((1.0 - T) * Arc.Angle) / Arc.Sine;
    wb = std::sin(T * Arc.Angle) / Arc.Sine;
  }
  return {static_cast<float>(wa * A.X + wb * B.X), static_cast<float>(wa * A.Y + wb * B.Y),
          static_cast<float>(wa * A.Z + wb * B.Z), static_cast<float>(wa * A.W + wb * B.W)};
}

TQuat Slerp(const TQuat& A, const TQuat& B, float T) { return Slerp(A, B, T, ArcBetween(A, B)); }

}  // namespace keyframer
