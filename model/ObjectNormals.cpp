// Smooth per-vertex normals of a mesh object.
#include "Object3D.h"

void T3DObject::CalculateNormals() {}
