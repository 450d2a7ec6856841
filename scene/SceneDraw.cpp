// Drawing the authored scene with OpenGL 1.1 vertex arrays.
#include <GL/gl.h>

#include "AuthoredScene.h"

void TAuthoredScene::Draw() const {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  for (const TSceneObject& object : Objects) {
    if (object.Source == nullptr || !object.Source->Visible) continue;
    glVertexPointer(3, GL_FLOAT, 0, object.Positions.data());
    glNormalPointer(GL_FLOAT, 0, object.Normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, object.TexCoords.data());
    for (const TSceneBatch& batch : object.Batches) {
      const TSceneMaterial& material = MaterialAt(batch.Material);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.Ambient.R);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.R);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.Specular.R);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.Shininess);
      glDisable(GL_TEXTURE_2D);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.FirstCorner), static_cast<GLsizei>(batch.CornerCount));
    }
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}
