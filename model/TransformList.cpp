// Transform lists: entries applied with balanced matrix saves.
#include "TransformList.h"

#include <GL/gl.h>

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

TTransformList::~TTransformList() {
  for (auto& item : Items) item.reset();
  Items.clear();
}

TTransformItem* TTransformList::Add(std::unique_ptr<TTransformItem> Item) {
  Items.push_back(std::move(Item));
  return Items.back().get();
}

TTransformItem* TTransformList::Add(uint8_t Kind, float X, float Y, float Z, float Angle) {
  auto item = std::make_unique<TTransformItem>();
  item->Kind = Kind;
  item->X = X;
  item->Y = Y;
  item->Z = Z;
  item->Angle = Angle;
  return Add(std::move(item));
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
