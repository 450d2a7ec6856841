// The offscreen context: EGL_MESA_platform_surfaceless, a pbuffer surface and
// a desktop OpenGL context, current on the calling thread.
#include "OffscreenGl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>  // Required for: setenv()

// Each early return leaves Current false and Why naming the step that failed; whatever was made
// before that step stays in its member for the destructor. The setenv overwrite flag of 0 keeps a
// value the environment already holds.
TOffscreenGl::TOffscreenGl(int Width, int Height) {
  // Mesa's software rasteriser, never a GPU driver, as in the viewer's tests.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  // The platform-display call is an EGL extension, so it is fetched at run time; a null pointer
  // means this EGL does not offer it.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    Why = "no eglGetPlatformDisplayEXT";
    return;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    Why = "no surfaceless EGL display";
    return;
  }
  // Display is stored only after eglInitialize succeeds, so the destructor, which returns at once
  // on a null Display, terminates only an initialised display.
  Display = display;
  // EGL's API defaults to OpenGL ES; binding desktop OpenGL here makes the context created below a
  // desktop one.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Why = "EGL offers no desktop OpenGL";
    return;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                     EGL_BLUE_SIZE,    8,               EGL_DEPTH_SIZE,      24,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // The call can succeed yet match nothing, so configs < 1 is checked as well.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
    Why = "no pbuffer config with a depth buffer";
    return;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, Width, EGL_HEIGHT, Height, EGL_NONE};
  Surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (Surface == EGL_NO_SURFACE) {
    // Kept as nullptr so the destructor's test skips a surface that was never made.
    Surface = nullptr;
    Why = "no pbuffer surface";
    return;
  }
  Context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (Context == EGL_NO_CONTEXT) {
    Context = nullptr;
    Why = "no OpenGL context";
    return;
  }
  // Ok() reads only Current, so a context that exists but could not be made current still counts
  // as failure.
  Current = eglMakeCurrent(display, Surface, Surface, Context) == EGL_TRUE;
  if (!Current) Why = "the context could not be made current";
}

// The context is released from the thread first, then the context, the surface and the display go.
TOffscreenGl::~TOffscreenGl() {
  if (Display == nullptr) return;
  eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (Context != nullptr) eglDestroyContext(Display, Context);
  if (Surface != nullptr) eglDestroySurface(Display, Surface);
  eglTerminate(Display);
}

// glGetString needs a current context, hence the early "none"; a null string shows as "?".
std::string TOffscreenGl::Describe() const {
  if (!Current) return "none";
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
}
