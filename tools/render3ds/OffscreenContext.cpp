// The offscreen context through EGL's surfaceless platform.
#include "OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>  // Required for: EGL_PLATFORM_SURFACELESS_MESA

#include <cstdio>
#include <cstring>
#include <vector>

#include "UglContext.h"  // Required for: kDepthRequests

namespace {

// -1 stands for a failed query; the exact-size tests in FindConfig reject it.
EGLint Attribute(EGLDisplay Display, EGLConfig Config, EGLint Name) {
  EGLint value = 0;
  return eglGetConfigAttrib(Display, Config, Name, &value) ? value : -1;
}

// The list is separated by spaces. A hit counts only when it is bounded by the list's start or a
// space, and by the list's end or a space. For example, looking for EGL_X in "EGL_X_more EGL_X"
// rejects the first hit, which is followed by '_', and accepts the second.
bool HasExtension(const char* List, const char* Name) {
  if (List == nullptr) return false;
  const size_t length = std::strlen(Name);
  // The search resumes one character past each rejected hit, so a later whole-word occurrence is
  // still found.
  for (const char* at = std::strstr(List, Name); at != nullptr; at = std::strstr(at + 1, Name)) {
    const bool starts = at == List || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The config matching the viewer's pixel format with Depth bits of depth.
EGLConfig FindConfig(EGLDisplay Display, int Depth) {
  EGLint count = 0;
  // The first call asks only for the count; the second fills a vector of that size, and the resize
  // keeps only as many configs as the second call reports.
  if (!eglGetConfigs(Display, nullptr, 0, &count) || count <= 0) return nullptr;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  if (!eglGetConfigs(Display, configs.data(), count, &count)) return nullptr;
  configs.resize(static_cast<size_t>(count));
  // The first config in EGL's order that passes every test and has exactly Depth bits of depth
  // wins. Other depths are not accepted here; the caller tries each requested size in turn.
  for (EGLConfig config : configs) {
    // Pbuffer surfaces and desktop OpenGL are required, because Create binds EGL_OPENGL_API and
    // draws into a pbuffer.
    if ((Attribute(Display, config, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) == 0) continue;
    if ((Attribute(Display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) == 0) continue;
    if (Attribute(Display, config, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
    if (Attribute(Display, config, EGL_RED_SIZE) != 8 || Attribute(Display, config, EGL_GREEN_SIZE) != 8 ||
        Attribute(Display, config, EGL_BLUE_SIZE) != 8 || Attribute(Display, config, EGL_ALPHA_SIZE) != 0) {
      continue;
    }
    if (Attribute(Display, config, EGL_STENCIL_SIZE) != 0) continue;
    if (Attribute(Display, config, EGL_DEPTH_SIZE) == Depth) return config;
  }
  return nullptr;
}

std::string EglError(const char* What) {
  char code[16];
  // eglGetError is read at once, so this must be called straight after the failing EGL call. The
  // code prints in hex with at least four digits; for example, 255 prints as 0x00FF.
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(What) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<TOffscreenContext> TOffscreenContext::Create(int Width, int Height, std::string& Error) {
  // Querying EGL_NO_DISPLAY returns the client extensions, which is where platform support is
  // listed.
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    Error = "EGL offers no surfaceless platform (Mesa's EGL is needed)";
    return nullptr;
  }
  std::unique_ptr<TOffscreenContext> context(new TOffscreenContext);
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    Error = EglError("eglInitialize");
    return nullptr;
  }
  // Each handle is stored as soon as it exists. An early return then destroys the half-made
  // object, and its destructor releases what was set while skipping the handles still null.
  context->Display = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Error = EglError("eglBindAPI(EGL_OPENGL_API)");
    return nullptr;
  }
  EGLConfig config = nullptr;
  // The requested depths are tried in kDepthRequests' order; the first size that matches is kept
  // in Depth for DepthBits.
  for (const int bits : kDepthRequests) {
    config = FindConfig(display, bits);
    if (config != nullptr) {
      context->Depth = bits;
      break;
    }
  }
  if (config == nullptr) {
    Error = "no EGL config with 8-bit RGB, no alpha and a depth buffer";
    return nullptr;
  }
  // No version or profile asked for: the fixed-function pipeline is there.
  EGLContext glContext = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (glContext == EGL_NO_CONTEXT) {
    Error = EglError("eglCreateContext");
    return nullptr;
  }
  context->Context = glContext;
  // The pbuffer has exactly the picture's size, and the attribute list ends with EGL_NONE.
  const EGLint size[] = {EGL_WIDTH, Width, EGL_HEIGHT, Height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, size);
  if (surface == EGL_NO_SURFACE) {
    Error = EglError("eglCreatePbufferSurface");
    return nullptr;
  }
  context->Surface = surface;
  // From here on the context is current on the calling thread, so GL calls must come from that
  // thread.
  if (!eglMakeCurrent(display, surface, surface, glContext)) {
    Error = EglError("eglMakeCurrent");
    return nullptr;
  }
  return context;
}

TOffscreenContext::~TOffscreenContext() {
  // A Create that failed before it had a display leaves nothing to release.
  if (Display == nullptr) return;
  // The context and surface stop being current first, so they are destroyed now instead of
  // remaining alive while still bound.
  eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (Surface != nullptr) eglDestroySurface(Display, Surface);
  if (Context != nullptr) eglDestroyContext(Display, Context);
  // Drops this thread's EGL state, including the API bound in Create.
  eglReleaseThread();
  // The display itself stays initialised: EGL keeps one per platform for the
  // whole process, and terminating it unloads Mesa's driver, whose
  // process-long allocations can then no longer be traced to it by a leak
  // checker.
}
