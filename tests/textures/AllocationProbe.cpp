// Replacements of the global operator new and delete that note the largest
// request and otherwise behave as the library's: malloc and free underneath
// (still watched by AddressSanitizer), std::bad_alloc when malloc fails.
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationprobe {
namespace {

std::atomic<size_t>& LargestRequest() {
  static std::atomic<size_t> largest{0};
  return largest;
}

void* Allocate(size_t Size) {
  size_t seen = LargestRequest().load();
  while (Size > seen && !LargestRequest().compare_exchange_weak(seen, Size)) {
  }
  return std::malloc(Size == 0 ? 1 : Size);
}

}  // namespace

size_t Largest() { return LargestRequest().load(); }
void Reset() { LargestRequest() = 0; }

}  // namespace allocationprobe

void* operator new(size_t Size) {
  if (void* p = allocationprobe::Allocate(Size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t Size) { return operator new(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return allocationprobe::Allocate(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return allocationprobe::Allocate(Size); }
void operator delete(void* Pointer) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, size_t) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, size_t) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, const std::nothrow_t&) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, const std::nothrow_t&) noexcept { std::free(Pointer); }
