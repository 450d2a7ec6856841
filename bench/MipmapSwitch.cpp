// gluBuild2DMipmaps defined in the benchmark program takes the place of GLU's
// for the texture library linked into it; it hands each call on to GLU's own
// (the next definition, found with dlsym) unless the switch is off.
#include "MipmapSwitch.h"

#include <GL/glu.h>
#include <dlfcn.h>  // Required for: dlsym(), RTLD_NEXT

namespace bench {
bool BuildMipmaps = true;
}  // namespace bench

extern "C" GLint gluBuild2DMipmaps(GLenum Target, GLint InternalFormat, GLsizei Width, GLsizei Height, GLenum Format,
                                   GLenum Type, const void* Data) {
  if (!bench::BuildMipmaps) return 0;
  using TBuild = GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
  static const auto glu = reinterpret_cast<TBuild>(dlsym(RTLD_NEXT, "gluBuild2DMipmaps"));
  return glu != nullptr ? glu(Target, InternalFormat, Width, Height, Format, Type, Data) : GLU_INVALID_OPERATION;
}
