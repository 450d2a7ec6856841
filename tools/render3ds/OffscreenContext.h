// An OpenGL context that draws into memory, with no display and no window:
// Mesa's EGL on the surfaceless platform, a desktop OpenGL (compatibility)
// context and a pbuffer surface of a given size. The surface is asked for
// the way the viewer asks for its window's: 8 bits of red, green and blue, no
// alpha, no stencil, and the deepest depth buffer of kDepthRequests offered.
#pragma once

#include <memory>
#include <string>

class TOffscreenContext {
 public:
  // Makes the context current on the calling thread; nullptr with Error
  // when no such context can be had.
  static std::unique_ptr<TOffscreenContext> Create(int Width, int Height, std::string& Error);
  // No context current any more; surface and context released.
  ~TOffscreenContext();
  TOffscreenContext(const TOffscreenContext&) = delete;
  TOffscreenContext& operator=(const TOffscreenContext&) = delete;

  int DepthBits() const { return Depth; }

 private:
  TOffscreenContext() = default;

  void* Display = nullptr;  // EGLDisplay
  void* Surface = nullptr;  // EGLSurface
  void* Context = nullptr;  // EGLContext
  int Depth = 0;
};
