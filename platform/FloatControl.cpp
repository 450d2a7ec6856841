// Sets the floating-point environment; the viewer calls it before anything else.
#include "FloatControl.h"

#include <fenv.h>  // Required for: fesetround(), feclearexcept(), fedisableexcept()

void SetFloatingPointEnvironment() {
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
  feclearexcept(FE_ALL_EXCEPT);
  fesetround(FE_TONEAREST);
}
