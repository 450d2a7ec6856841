// What to draw at a frame: each object node that finds its mesh and is not
// hidden (instances once each), then every mesh no node names, as stored,
// with matrices turned to the viewer's Y-up axes, where the loaded
// vertices live.
#pragma once

#include <vector>

#include "NodeTree.h"

namespace keyframer {

struct TMeshPlacement {
  int Mesh = -1;
  int Node = -1;  // -1: a mesh no node names
  TMatrix4 Matrix = kIdentity;  // Y up in and out
};

// M, which works in the file's Z-up axes, for vertices and results in Y up.
TMatrix4 InYUp(const TMatrix4& M);

// Skip[m] leaves mesh m out when no node names it (the objects that only
// hold a camera or light).
std::vector<TMeshPlacement> PlaceMeshes(const TNodeTree& Tree, const TPose& Pose, const std::vector<bool>& Skip);
// The same into Placements, reusing its storage: what a player calls every frame.
void PlaceMeshes(const TNodeTree& Tree, const TPose& Pose, const std::vector<bool>& Skip,
                 std::vector<TMeshPlacement>& Placements);

}  // namespace keyframer
