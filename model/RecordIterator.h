// An iterator over fixed-size records in memory that yields each record
// decoded into a value, so that a vector can take decoded records in one
// copy (assign or insert) instead of being filled with zeros and then
// overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// TDecode is a function object: TValue operator()(const uint8_t* Record).
template <typename TValue, size_t Stride, typename TDecode>
class TRecordIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = TValue;
  using difference_type = std::ptrdiff_t;
  using pointer = const TValue*;
  using reference = TValue;

  explicit TRecordIterator(const void* Record) : At(static_cast<const uint8_t*>(Record)) {}
  TValue operator*() const { return TDecode{}(At); }
  TValue operator[](difference_type N) const { return *(*this + N); }
  TRecordIterator& operator++() {
    At += Stride;
    return *this;
  }
  TRecordIterator operator++(int) {
    TRecordIterator before = *this;
    At += Stride;
    return before;
  }
  TRecordIterator& operator--() {
    At -= Stride;
    return *this;
  }
  TRecordIterator& operator+=(difference_type N) {
    At += N * static_cast<difference_type>(Stride);
    return *this;
  }
  TRecordIterator operator+(difference_type N) const { return TRecordIterator(At + N * static_cast<difference_type>(Stride)); }
  difference_type operator-(const TRecordIterator& Other) const {
    return (At - Other.At) / static_cast<difference_type>(Stride);
  }
  bool operator==(const TRecordIterator& Other) const { return At == Other.At; }
  bool operator<(const TRecordIterator& Other) const { return At < Other.At; }

 private:
  const uint8_t* At;
};
