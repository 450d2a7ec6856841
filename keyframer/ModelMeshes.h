// The meshes of a loaded model as the node tree takes them: each object's
// name and local axes, in the model's order, and which objects are no mesh
// at all (the objects that only hold a camera or light: no vertices, and the
// name of a camera or light of the file).
#pragma once

#include <vector>

#include "NodeTree.h"

class T3DModel;

namespace keyframer {

struct TModelMeshes {
  std::vector<TMeshAxes> Meshes;  // per object of the model
  std::vector<bool> Holders;      // per object: it only holds a camera or light
};

TModelMeshes MeshesOf(const T3DModel& Model);

}  // namespace keyframer
