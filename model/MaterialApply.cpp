// Turning a material into OpenGL front-face material and texture state.
#include <GL/gl.h>

#include "Material.h"

void TMaterialProperties::Apply() const { glMaterialfv(Face, Param, &Color.R); }

void TMaterial::Apply() const {}
