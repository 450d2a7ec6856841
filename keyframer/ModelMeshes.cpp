// MeshesOf: the node tree's view of a loaded model's objects.
#include "ModelMeshes.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "Unit3DS.h"

namespace keyframer {

TModelMeshes MeshesOf(const T3DModel& Model) {
  // An object counts as a holder only when it has no vertices and shares a name with a camera or
  // light record. An empty object with any other name stays a mesh.
  std::unordered_set<std::string> heldNames;
  for (const TCameraRecord& camera : Model.SceneRecords().Cameras) heldNames.insert(camera.Name);
  for (const TLightRecord& light : Model.SceneRecords().Lights) heldNames.insert(light.Name);
  TModelMeshes meshes;
  // A negative ObjectCount reserves nothing, and the loop below does not run.
  const size_t count = static_cast<size_t>(std::max(Model.ObjectCount(), 0));
  meshes.Meshes.reserve(count);
  meshes.Holders.reserve(count);
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& object = *Model.Objects(i);
    meshes.Meshes.push_back({object.Name, object.LocalAxes});
    meshes.Holders.push_back(object.VertexCount == 0 && heldNames.count(object.Name) != 0);
  }
  return meshes;
}

}  // namespace keyframer
