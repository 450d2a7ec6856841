// Included before every source of the browser build: the C++20 library
// pieces that the libc++ of Debian's emscripten (3.1.6) lacks and the
// sources use, written over the compiler's own built-ins.
#pragma once

#include <bit>
#include <thread>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& Value) noexcept {
  return __builtin_bit_cast(To, Value);
}
}  // namespace std
#endif

#ifndef __cpp_lib_jthread
namespace std {
// A thread that joins when it goes (no stop token: nothing here asks for one).
class jthread : public thread {
 public:
  using thread::thread;
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&&) noexcept = default;
  ~jthread() {
    if (joinable()) join();
  }
};
}  // namespace std
#endif
