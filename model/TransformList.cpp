// Transform lists: an ordered list of entries it owns.
#include "TransformList.h"

TTransformList::~TTransformList() {
  // Entries are destroyed one by one in index order before the vector is emptied.
  for (auto& item : Items) item.reset();
  Items.clear();
}

TTransformItem* TTransformList::Add(std::unique_ptr<TTransformItem> Item) {
  Items.push_back(std::move(Item));
  // The returned pointer stays valid as long as the list holds the entry.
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
