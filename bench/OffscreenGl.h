// An OpenGL context of Mesa's software renderer without any window: EGL on
// Mesa's surfaceless platform, desktop OpenGL (compatibility profile, so the
// immediate mode the model draws with is there), rendering into a pbuffer of
// the viewer's window size. Made current on construction.
#pragma once

#include <string>

class TOffscreenGl {
 public:
  TOffscreenGl(int Width, int Height);
  ~TOffscreenGl();
  TOffscreenGl(const TOffscreenGl&) = delete;
  TOffscreenGl& operator=(const TOffscreenGl&) = delete;

  bool Ok() const { return Current; }
  // Why the context could not be made, when !Ok().
  const std::string& Error() const { return Why; }
  // GL_RENDERER and GL_VERSION of the current context.
  std::string Describe() const;

 private:
  void* Display = nullptr;
  void* Surface = nullptr;
  void* Context = nullptr;
  bool Current = false;
  std::string Why;
};
