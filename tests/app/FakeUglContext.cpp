// A stand-in for the OpenGL context unit (gl/UglContext.cpp), linked into the
// frame-cycle tests in its place: every call is written into the OpenGL call
// log of the recorder, so that one log shows the window's handlers, the
// context's operations and the model's OpenGL calls in the order they ran.
// Windows come from SDL's dummy driver, without OpenGL.
#include "FakeUglContext.h"

#include <SDL.h>

#include "GlRecorder.h"
#include "UglContext.h"

namespace fakegl {
namespace {
bool ContextExists = false;
}  // namespace
bool FailCreateContext = false;
SDL_Window* ContextWindow = nullptr;
bool WindowWasShownAtCreateContext = false;
}  // namespace fakegl

namespace {
void Log(const std::string& Text) { glrecord::Calls().push_back(Text); }
}  // namespace

SDL_Window* CreateWindowWithPixelFormat(const char* Caption, int Left, int Top, int Width, int Height,
                                        uint32_t Flags) {
  Log("CreateWindowWithPixelFormat");
  return SDL_CreateWindow(Caption, Left, Top, Width, Height, Flags & ~static_cast<uint32_t>(SDL_WINDOW_OPENGL));
}

bool CreateContext(SDL_Window* Window) {
  fakegl::ContextWindow = Window;
  fakegl::WindowWasShownAtCreateContext = Window != nullptr && (SDL_GetWindowFlags(Window) & SDL_WINDOW_SHOWN) != 0;
  Log("CreateContext");
  fakegl::ContextExists = !fakegl::FailCreateContext;
  return fakegl::ContextExists;
}

void InitGL() { Log("InitGL"); }
void ResizeView(int32_t Width, int32_t Height) {
  Log("ResizeView(" + std::to_string(Width) + ", " + std::to_string(Height) + ")");
}
void SetCamera() { Log("SetCamera"); }
void ClearView() { Log("ClearView"); }
bool SwapView() {
  Log("SwapView");
  return fakegl::ContextExists;
}
void DestroyContext() {
  Log("DestroyContext");
  fakegl::ContextExists = false;
  fakegl::ContextWindow = nullptr;
}
bool HasContext() { return fakegl::ContextExists; }
bool ContextFailed() { return fakegl::FailCreateContext && fakegl::ContextWindow != nullptr; }
int RequestedDepthBits() { return 0; }
int ContextDepthBits() { return 0; }

void fakegl::Reset() {
  ContextExists = false;
  FailCreateContext = false;
  ContextWindow = nullptr;
  WindowWasShownAtCreateContext = false;
  glrecord::Reset();
}
