// The vector and colour operations that are not inline in Vectors.h.
#include "Vectors.h"

void VecZero(TVec3f& V) {
  V.X = 0.0f;
  V.Y = 0.0f;
  V.Z = 0.0f;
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
