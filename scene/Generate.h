// Vectors whose every element is computed from its index and written once.
//
// resize() first sets every element to zero (one by one: the scene's element
// types have default member values, so this is no block fill), and push_back()
// checks the room before every element; for the large corner arrays each costs
// about as much as computing the elements. Built from an iterator over the
// indices, the vector takes its size at once and constructs each element in
// place.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

namespace scene_detail {

// The values Make(0), Make(1), ... as a forward iterator; Make gives the same
// value for an index each time it is asked.
template <typename TMake>
class TIndexIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::decay_t<std::invoke_result_t<const TMake&, size_t>>;
  using difference_type = std::ptrdiff_t;
  using pointer = const value_type*;
  using reference = value_type;

  TIndexIterator() = default;
  TIndexIterator(const TMake* Make, size_t At) : MakeValue(Make), Index(At) {}
  value_type operator*() const { return (*MakeValue)(Index); }
  TIndexIterator& operator++() {
    ++Index;
    return *this;
  }
  TIndexIterator operator++(int) {
    TIndexIterator before = *this;
    ++Index;
    return before;
  }
  bool operator==(const TIndexIterator& Other) const { return Index == Other.Index; }
  bool operator!=(const TIndexIterator& Other) const { return Index != Other.Index; }

 private:
  const TMake* MakeValue = nullptr;
  size_t Index = 0;
};

}  // namespace scene_detail

// Fills Out with Make(0) .. Make(Count - 1), replacing what it held.
template <typename T, typename TMake>
void Generate(std::vector<T>& Out, size_t Count, const TMake& Make) {
  using TIterator = scene_detail::TIndexIterator<TMake>;
  Out.assign(TIterator(&Make, 0), TIterator(&Make, Count));
}
