// Vector and colour operations. Intermediates are doubles so that squares and
// products neither overflow nor lose bits before the single rounding on store.
#include "Vectors.h"

#include <cmath>  // Required for: std::sqrt(), std::isnan()

void VecZero(TVec3f& V) {
  V.X = 0.0f;
  V.Y = 0.0f;
  V.Z = 0.0f;
}

float VecLength(const TVec3f& V) {
  const double x = V.X, y = V.Y, z = V.Z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float VecNormalize(TVec3f& V) {
  const float length = VecLength(V);
  if (length != 0.0f && !std::isnan(length)) {
    V.X = static_cast<float>(static_cast<double>(V.X) / length);
    V.Y = static_cast<float>(static_cast<double>(V.Y) / length);
    V.Z = static_cast<float>(static_cast<double>(V.Z) / length);
  }
  return length;
}

void VecAdd(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  R.X = A.X + B.X;
  R.Y = A.Y + B.Y;
  R.Z = A.Z + B.Z;
}

void VecSub(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  R.X = A.X - B.X;
  R.Y = A.Y - B.Y;
  R.Z = A.Z - B.Z;
}

void VecDivide(const TVec3f& A, TVec3f& R, float D) {
  R.X = A.X / D;
  R.Y = A.Y / D;
  R.Z = A.Z / D;
}

void VecCross(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  const double ax = A.X, ay = A.Y, az = A.Z;
  const double bx = B.X, by = B.Y, bz = B.Z;
  R.X = static_cast<float>(ay * bz - az * by);
  R.Y = static_cast<float>(az * bx - ax * bz);
  R.Z = static_cast<float>(ax * by - ay * bx);
}

void ColorToRGBA(uint32_t C, TRGBAColor& R) {
  // 8421505 / 2^31, the float nearest 1/255. A float product of a byte and k
  // is correctly rounded, which is what the colours are defined by.
  constexpr float kByteScale = 0.003921569f;
  R.R = static_cast<float>(C & 0xFFu) * kByteScale;
  R.G = static_cast<float>((C >> 8) & 0xFFu) * kByteScale;
  R.B = static_cast<float>((C >> 16) & 0xFFu) * kByteScale;
  R.A = 1.0f;
}
