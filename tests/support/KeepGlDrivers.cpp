// Keeps Mesa's libraries loaded until the process ends. LeakSanitizer looks
// for leaks at exit; by then Mesa may have unloaded a driver that still held
// memory, and a leak in a library that is gone cannot be matched by the
// suppressions in tests/lsan.supp. Linked into the test binaries that draw
// with a real context.
#include <dlfcn.h>  // Required for: dlopen()

namespace {

struct TKeepGlDrivers {
  TKeepGlDrivers() {
    const char* libraries[] = {
        "libGLX_mesa.so.0",
        "libEGL_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
    };
    // Whatever is not installed is simply not kept.
    for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_NODELETE);
  }
} keepGlDrivers;

}  // namespace
