// Per-object modelling transforms, applied around an object's drawing with
// balanced matrix saves: Push leaves one save plus one per enabled entry on
// the stack, Pop removes exactly those.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum TTransformKind : uint8_t { tkRotate = 0, tkTranslate = 1, tkScale = 2 };

class TTransformItem {
 public:
  float X = 0.0f;
  float Y = 0.0f;
  float Angle = 0.0f;  // degrees, rotations only
  float Z = 0.0f;
  uint8_t Kind = tkRotate;  // any value other than the three means no transform
  bool Enabled = true;

  virtual ~TTransformItem() = default;
  void Apply() const;
  void Undo() const;
};

// An ordered list that owns its entries.
class TTransformList {
 public:
  bool Enabled = true;

  TTransformList() = default;
  virtual ~TTransformList();
  TTransformList(const TTransformList&) = delete;
  TTransformList& operator=(const TTransformList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TTransformItem* operator[](int32_t Index) const { return Items[static_cast<size_t>(Index)].get(); }
  // Appends an entry and returns it; the list owns it.
  TTransformItem* Add(std::unique_ptr<TTransformItem> Item);
  TTransformItem* Add(uint8_t Kind, float X, float Y, float Z, float Angle = 0.0f);

  void Push() const;
  void Pop() const;

 private:
  std::vector<std::unique_ptr<TTransformItem>> Items;
};
