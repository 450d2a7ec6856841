// Tracks made ready for evaluation: keys sorted by frame with their spline
// tangents worked out once, so that evaluating a frame costs a search and a
// cubic. Position, scale, colour and the one-value tracks are Kochanek-Bartels
// (tension, continuity, bias) Hermite splines with ease; rotation keys are
// relative rotations composed in order and joined by spherical quadrangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Matrix4.h"
#include "SceneRecord.h"

namespace keyframer {

// The 3DS ease curve: the fraction U of the way between two keys, slowed by
// the first key's ease-from and the second's ease-to (each 0..1).
float Ease(float U, float EaseFrom, float EaseTo);

class TLinearTrack {
 public:
  TLinearTrack() = default;
  explicit TLinearTrack(const TTrack& Track);
  bool Empty() const { return Keys.empty(); }
  // The value at Frame; Otherwise without keys.
  std::array<float, 3> At(float Frame, const std::array<float, 3>& Otherwise) const;

 private:
  struct TKey {
    float Frame;
    float Tension, Continuity, Bias, EaseTo, EaseFrom;
    std::array<float, 3> Value, In, Out;
  };
  std::vector<TKey> Keys;
  bool Repeat = false;
};

class TRotationTrack {
 public:
  TRotationTrack() = default;
  explicit TRotationTrack(const TTrack& Track);
  bool Empty() const { return Keys.empty(); }
  TQuat At(float Frame) const;

 private:
  struct TKey {
    float Frame;
    float Tension, Continuity, Bias, EaseTo, EaseFrom;
    TQuat Value, In, Out;
  };
  std::vector<TKey> Keys;
  bool Repeat = false;
};

// Hide keys switch the node off and on in turn; true when it is hidden at Frame.
bool HiddenAt(const TTrack& Hide, float Frame);

}  // namespace keyframer
