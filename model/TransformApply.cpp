// Transform lists on the OpenGL matrix stack: entries applied with balanced
// matrix saves.
#include <GL/gl.h>

#include "TransformList.h"

void TTransformItem::Apply() const {
  if (!Enabled) return;
  glPushMatrix();
  switch (Kind) {
    case tkRotate:
      glRotatef(Angle, X, Y, Z);
      break;
    case tkTranslate:
      glTranslatef(X, Y, Z);
      break;
    case tkScale:
      glScalef(X, Y, Z);
      break;
    default:  // no transform, but the save is made all the same
      break;
  }
}

void TTransformItem::Undo() const {
  if (Enabled) glPopMatrix();
}

// One save for the whole list, then one per enabled entry, in index order:
// the entry with the highest index acts on the vertices first.
void TTransformList::Push() const {
  if (!Enabled) return;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i == 0) glPushMatrix();
    Items[i]->Apply();
  }
}

// Exactly the saves Push made, last in first out.
void TTransformList::Pop() const {
  if (!Enabled) return;
  for (size_t i = Items.size(); i-- > 0;) {
    Items[i]->Undo();
    if (i == 0) glPopMatrix();
  }
}
