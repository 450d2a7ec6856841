// Vectors: the two value records shared by the model and the renderer (a
// single-precision 3-vector and an RGBA colour) and the few operations on them.
// Every stored component is a 32-bit float; arithmetic inside one component
// runs in double precision and is rounded once, when stored.
#pragma once

#include <cmath>  // Required for: std::sqrt(), std::isnan()
#include <cstdint>

struct TVec3f {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};
static_assert(sizeof(TVec3f) == 12, "TVec3f is read straight from files");

struct TRGBAColor {
  float R = 0.0f;
  float G = 0.0f;
  float B = 0.0f;
  float A = 0.0f;
};
static_assert(sizeof(TRGBAColor) == 16, "TRGBAColor is handed to OpenGL as float[4]");

// Sets all three components to +0.0.
void VecZero(TVec3f& V);
// The operations below are defined here, inline, because smooth normals call
// them for every face and every vertex of a mesh: as calls into another file
// they cost more than the arithmetic they do. The results are the same.

// Euclidean length, computed in double precision and rounded to float.
inline float VecLength(const TVec3f& V) {
  const double x = V.X, y = V.Y, z = V.Z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
// Scales V to unit length unless its length is zero or not a number; returns
// that length either way.
inline float VecNormalize(TVec3f& V) {
  const float length = VecLength(V);
  if (length != 0.0f && !std::isnan(length)) {
    V.X = static_cast<float>(static_cast<double>(V.X) / length);
    V.Y = static_cast<float>(static_cast<double>(V.Y) / length);
    V.Z = static_cast<float>(static_cast<double>(V.Z) / length);
  }
  return length;
}
inline void VecAdd(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  R.X = A.X + B.X;
  R.Y = A.Y + B.Y;
  R.Z = A.Z + B.Z;
}
inline void VecSub(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  R.X = A.X - B.X;
  R.Y = A.Y - B.Y;
  R.Z = A.Z - B.Z;
}
// R := A / D component-wise; division by zero gives IEEE results.
inline void VecDivide(const TVec3f& A, TVec3f& R, float D) {
  R.X = A.X / D;
  R.Y = A.Y / D;
  R.Z = A.Z / D;
}
// Right-handed cross product. R must not alias A or B.
inline void VecCross(const TVec3f& A, const TVec3f& B, TVec3f& R) {
  const double ax = A.X, ay = A.Y, az = A.Z;
  const double bx = B.X, by = B.Y, bz = B.Z;
  R.X = static_cast<float>(ay * bz - az * by);
  R.Y = static_cast<float>(az * bx - ax * bz);
  R.Z = static_cast<float>(ax * by - ay * bx);
}
// C holds red in its lowest byte, then green, then blue; the highest byte is
// ignored. Each byte is multiplied by the float nearest 1/255; alpha is 1.
void ColorToRGBA(uint32_t C, TRGBAColor& R);
