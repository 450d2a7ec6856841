// Drawing a mesh object and its bounding box in immediate mode.
#include <GL/gl.h>

#include "Object3D.h"

void T3DObject::Draw() {}
void T3DObject::DrawBoundingBox() {}
