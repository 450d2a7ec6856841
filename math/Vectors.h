// Vectors: the two value records shared by the model and the renderer (a
// single-precision 3-vector and an RGBA colour) and the few operations on them.
// Every stored component is a 32-bit float; arithmetic inside one component
// runs in double precision and is rounded once, when stored.
#pragma once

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
// Euclidean length, computed in double precision and rounded to float.
float VecLength(const TVec3f& V);
// Scales V to unit length unless its length is zero or not a number; returns
// that length either way.
float VecNormalize(TVec3f& V);
void VecAdd(const TVec3f& A, const TVec3f& B, TVec3f& R);
void VecSub(const TVec3f& A, const TVec3f& B, TVec3f& R);
// R := A / D component-wise; division by zero gives IEEE results.
void VecDivide(const TVec3f& A, TVec3f& R, float D);
// Right-handed cross product. R must not alias A or B.
void VecCross(const TVec3f& A, const TVec3f& B, TVec3f& R);
// C holds red in its lowest byte, then green, then blue; the highest byte is
// ignored. Each byte is multiplied by the float nearest 1/255; alpha is 1.
void ColorToRGBA(uint32_t C, TRGBAColor& R);
