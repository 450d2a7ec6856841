// The browser build has no threads (they would need a cross-origin isolated
// page, which a plain static server or a folder opened from disk does not
// give). The scene builder and the glTF writer hand work to helper threads
// that only take items from a shared counter, so a "thread" that runs its
// whole task at once, before its creator goes on, gives the same result.
// The link wraps pthread_create and pthread_join with these.
#include <pthread.h>

extern "C" int __wrap_pthread_create(pthread_t* Thread, const pthread_attr_t*, void* (*Start)(void*), void* Argument) {
  static unsigned long count = 0;
  // Any non-zero handle: std::thread takes zero for "no thread".
  *Thread = reinterpret_cast<pthread_t>(++count);
  Start(Argument);
  return 0;
}

extern "C" int __wrap_pthread_join(pthread_t, void** Result) {
  if (Result != nullptr) *Result = nullptr;
  return 0;
}
