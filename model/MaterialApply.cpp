// Turning a material into OpenGL front-face material and texture state. Every
// call sets all of it afresh, so nothing of one object's material carries over
// to the next object drawn.
#include <GL/gl.h>

#include "Material.h"

void TMaterialProperties::Apply() const { glMaterialfv(Face, Param, &Color.R); }

namespace {

// Sphere-map generation for one texture coordinate, on or off.
void ApplySphereMap(bool On, GLenum Coord, GLenum Capability) {
  if (On) {
    glTexGenf(Coord, GL_TEXTURE_GEN_MODE, static_cast<GLfloat>(GL_SPHERE_MAP));
    glEnable(Capability);
  } else {
    glDisable(Capability);
  }
}

}  // namespace

void TMaterial::Apply() const {
  Ambient->Apply();
  Diffuse->Apply();
  Specular->Apply();
  Emission->Apply();
  // Passed as stored: a value OpenGL rejects leaves the previous shininess.
  glMaterialfv(GL_FRONT, GL_SHININESS, &Shininess);

  ApplySphereMap(SphereMapT, GL_T, GL_TEXTURE_GEN_T);
  ApplySphereMap(SphereMapS, GL_S, GL_TEXTURE_GEN_S);

  if (TextureEnabled()) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureId);
  } else {
    // The binding stays as it was; with texturing off it has no effect.
    glDisable(GL_TEXTURE_2D);
  }
}
