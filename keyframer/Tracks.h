// Tracks made ready for evaluation: keys sorted by frame with their spline
// tangents worked out once, so that evaluating a frame costs a search and a
// cubic. Position, scale, colour and the one-value tracks are Kochanek-Bartels
// (tension, continuity, bias) Hermite splines; rotation keys are relative
// rotations composed in order and joined by spherical quadrangles. Frames
// past the last key hold it, or wrap when the track repeats; a smooth track
// joins its ends.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Matrix4.h"
#include "SceneRecord.h"

namespace keyframer {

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
    float Tension, Continuity, Bias;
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
    float Tension, Continuity, Bias;
    float Angle;  // the key's own turn, radians
    TQuat Value, In, Out;
    // The arcs to the next key (Value to its Value, Out to its In), fixed
    // for the track: a frame then needs only the arc between the two mixes.
    TArc ToNext, OutToNextIn;
  };
  std::vector<TKey> Keys;
  bool Repeat = false;
};

// Hide keys switch the node off and on in turn; true when it is hidden at Frame.
bool HiddenAt(const TTrack& Hide, float Frame);
// True when the node is hidden at every frame from First to Last.
bool HiddenThroughout(const TTrack& Hide, float First, float Last);

}  // namespace keyframer
