// Transform lists: entries applied with balanced matrix saves.
#include "TransformList.h"

#include <GL/gl.h>

void TTransformItem::Apply() const {}
void TTransformItem::Undo() const {}
TTransformList::~TTransformList() = default;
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
void TTransformList::Push() const {}
void TTransformList::Pop() const {}
