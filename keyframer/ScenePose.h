// Cameras and lights at a frame: the values the file stores beside them,
// moved and changed by the keyframer nodes of their name where it has them
// (camera and target, light, spot and target nodes).
#pragma once

#include <string>
#include <vector>

#include "NodeTree.h"
#include "SceneRecord.h"

namespace keyframer {

struct TCameraAt {
  std::string Name;
  TVector3 Position{}, Target{};
  float Roll = 0.0f;  // degrees
  float Lens = 0.0f;  // millimetres
  float Fov = 0.0f;   // degrees, as 3D Studio gives it: 2400 / lens, or the node's track
  bool HasRanges = false;
  float Near = 0.0f, Far = 0.0f;
};

struct TLightAt {
  std::string Name;
  TVector3 Position{}, Color{};
  bool Off = false;
  float Multiplier = 1.0f;
  bool Attenuation = false;
  float InnerRange = 0.0f, OuterRange = 0.0f;
  bool Spot = false;
  TVector3 Target{};
  float Hotspot = 0.0f, Falloff = 0.0f, Roll = 0.0f;
};

// 3D Studio's field of view for a lens (degrees); 0 for a lens that is not positive.
float FovOfLens(float Lens);

std::vector<TCameraAt> CamerasAt(const TSceneRecord& Scene, const TNodeTree& Tree, const TPose& Pose, float Frame);
std::vector<TLightAt> LightsAt(const TSceneRecord& Scene, const TNodeTree& Tree, const TPose& Pose, float Frame);

}  // namespace keyframer
