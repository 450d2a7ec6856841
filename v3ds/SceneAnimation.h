// The author's scene in the headless library: the keyframer's node tree kept
// with a loaded scene, and its pose, placements, cameras and lights at any
// frame, turned to the scene's Y-up axes.
#pragma once

#include "viewer3ds/v3ds.hpp"

class T3DModel;

namespace v3ds {

// Fills Scene's nodes, frame range, cameras, lights, colours and animation
// from a loaded model whose objects are Scene.Objects, in the same order.
void FillAnimation(const T3DModel& Model, TScene& Scene);

}  // namespace v3ds
