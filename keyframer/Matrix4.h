// 4 x 4 matrices (column major, as OpenGL and glTF take them) and
// quaternions, in the float precision the file stores its values in.
#pragma once

#include <array>

namespace keyframer {

using TMatrix4 = std::array<float, 16>;  // element (row r, column c) at [c * 4 + r]
using TVector3 = std::array<float, 3>;

struct TQuat {
  float X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f;
};

inline constexpr TMatrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TMatrix4 Multiply(const TMatrix4& A, const TMatrix4& B);
// A * B for affine A and B (last rows 0 0 0 1): what node transforms are.
TMatrix4 MultiplyAffine(const TMatrix4& A, const TMatrix4& B);
// T(Position) R(Q) S(Scale) in one step.
TMatrix4 TranslateRotateScale(const TVector3& Position, const TQuat& Q, const TVector3& Scale);
TMatrix4 Translation(const TVector3& T);
TMatrix4 Scaling(const TVector3& S);
// The rotation matrix of a quaternion of any length (a zero one is none).
TMatrix4 Rotation(const TQuat& Q);
float Determinant(const TMatrix4& M);
// True when every element is a finite float.
bool IsFinite(const TMatrix4& M);
// The inverse of an affine matrix (last row 0 0 0 1); the identity when it
// has none.
TMatrix4 AffineInverse(const TMatrix4& M);
TVector3 TransformPoint(const TMatrix4& M, const TVector3& P);

// The rotation by Angle radians about Axis; a zero or non-finite axis is no
// rotation.
TQuat AxisAngle(const TVector3& Axis, float Angle);
TQuat Multiply(const TQuat& A, const TQuat& B);
TQuat Normalized(const TQuat& Q);
float Dot(const TQuat& A, const TQuat& B);
TQuat Inverse(const TQuat& Q);  // of a unit quaternion
TQuat Ln(const TQuat& Q);       // of a unit quaternion: (axis * half angle, 0)
TQuat Exp(const TQuat& Q);
TQuat Slerp(const TQuat& A, const TQuat& B, float T);

// The arc between two unit quaternions, worked out once for quaternions that
// are interpolated between many times: Slerp(A, B, T, ArcBetween(A, B)) is
// Slerp(A, B, T) to the bit, without its acos and one of its sines.
struct TArc {
  double Angle = 0.0, Sine = 0.0;
  bool Curved = false;  // false: the two mix linearly
};
TArc ArcBetween(const TQuat& A, const TQuat& B);
TQuat Slerp(const TQuat& A, const TQuat& B, float T, const TArc& Arc);

}  // namespace keyframer
