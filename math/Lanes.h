// Four floats, ints or doubles in one value, as a processor's vector
// registers hold them: the compiler picks the instructions for whatever width
// the code is compiled for (two SSE registers for four doubles, one AVX
// register, plain scalar code where there are none). Element-wise arithmetic
// on them is the same IEEE arithmetic as on single values, lane by lane.
#pragma once

#include <cstring>

typedef float TFloat4 __attribute__((vector_size(16)));
typedef int TInt4 __attribute__((vector_size(16)));
typedef double TDouble4 __attribute__((vector_size(32)));

// Reads or writes four floats at P, which need not be aligned.
inline TFloat4 LoadFloat4(const void* P) {
  TFloat4 v;
  std::memcpy(&v, P, sizeof v);
  return v;
}
inline void StoreFloat4(void* P, TFloat4 V) { std::memcpy(P, &V, sizeof V); }

// Lane by lane: A where Mask is all ones, B where it is zero.
inline TFloat4 SelectFloat4(TInt4 Mask, TFloat4 A, TFloat4 B) {
  return reinterpret_cast<TFloat4>((Mask & reinterpret_cast<TInt4>(A)) | (~Mask & reinterpret_cast<TInt4>(B)));
}

// On x86-64 a function marked so is compiled once for each vector width the
// processor may have, and the widest one it has is chosen when the program
// is loaded. Elsewhere it is compiled once, and so it is under
// ThreadSanitizer, whose run-time is not up yet when the loader makes that
// choice (the chooser, instrumented, crashes).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define V3DS_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define V3DS_THREAD_SANITIZER 1
#endif
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__) && !defined(V3DS_THREAD_SANITIZER) && \
    (defined(__GNUC__) || defined(__clang__))
#define V3DS_VECTOR_WIDTHS __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define V3DS_VECTOR_WIDTHS
#endif
