// What the arrays a loaded model keeps take in memory: vertices, normals,
// texture coordinates and faces of every object, by their reserved sizes.
#pragma once

#include <cstddef>

#include "Model.h"
#include "Object3D.h"

namespace bench {

inline size_t ModelArrayBytes(const T3DModel& Model) {
  size_t bytes = 0;
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& o = *Model.Objects(i);
    bytes += o.Vertices.capacity() * sizeof(TVec3f) + o.Normals.capacity() * sizeof(TVec3f) +
             o.TexCoords.capacity() * sizeof(TTexCoord2f) + o.Faces.capacity() * sizeof(TFace3);
  }
  return bytes;
}

}  // namespace bench
