// What the tests that draw real frames with Mesa share: one hidden SDL window
// with the viewer's OpenGL context for a whole suite, the back buffer read
// before it is presented, the window pixel a point lands on, and pixels
// compared within a tolerance.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "UglContext.h"

namespace hiddengl {

struct TPixel {
  int R = 0;
  int G = 0;
  int B = 0;
};

inline ::testing::AssertionResult Near(const TPixel& Seen, const TPixel& Wanted, int Tolerance) {
  if (std::abs(Seen.R - Wanted.R) <= Tolerance && std::abs(Seen.G - Wanted.G) <= Tolerance &&
      std::abs(Seen.B - Wanted.B) <= Tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << Seen.R << ", " << Seen.G << ", " << Seen.B << "), wanted ("
                                       << Wanted.R << ", " << Wanted.G << ", " << Wanted.B << ") within "
                                       << Tolerance;
}

inline bool HasDisplay() { return std::getenv("DISPLAY") != nullptr; }

// A hidden window of Width x Height with the viewer's context current in it,
// opened once per suite (SetUpTestSuite) and closed at its end.
class THiddenGlWindow {
 public:
  // Nothing without an X display; Ready() tells whether it worked.
  void Open(const char* Title, int Width, int Height) {
    if (!HasDisplay()) return;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    Window = SDL_CreateWindow(Title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Width, Height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    Made = Window != nullptr && CreateContext(Window);
  }
  void Close() {
    if (Made) DestroyContext();
    if (Window != nullptr) SDL_DestroyWindow(Window);
    Window = nullptr;
    Made = false;
    // No SDL_Quit: it would unload Mesa's driver before the leak check runs,
    // and the few bytes Mesa keeps after its first draw could then no longer
    // be matched to the driver by library name.
  }
  bool Ready() const { return Made; }

 private:
  SDL_Window* Window = nullptr;
  bool Made = false;
};

// The back buffer of Width x Height as RGBA, bottom row first, read after
// glFinish and before the frame is presented.
inline std::vector<uint8_t> ReadBackBuffer(int Width, int Height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// The window pixel a point lands on under the current matrices and viewport.
inline void Project(double X, double Y, double Z, int& PixelX, int& PixelY) {
  GLdouble modelview[16];
  GLdouble projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble wx = 0, wy = 0, wz = 0;
  gluProject(X, Y, Z, modelview, projection, viewport, &wx, &wy, &wz);
  PixelX = static_cast<int>(wx);
  PixelY = static_cast<int>(wy);
}

}  // namespace hiddengl
