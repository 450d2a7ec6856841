// The window's OpenGL context through SDL, and the fixed view.
#include "UglContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include "MessageBox.h"

namespace {
SDL_Window* DeviceContext = nullptr;
SDL_GLContext RenderContext = nullptr;
int DepthBits = 0;
}  // namespace

bool CreateContext(SDL_Window* Window) {
  DeviceContext = Window;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  // 32 bits of depth where offered, else the deepest buffer that is.
  for (const int bits : {32, 24, 16}) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bits);
    RenderContext = Window != nullptr ? SDL_GL_CreateContext(Window) : nullptr;
    if (RenderContext != nullptr) {
      DepthBits = bits;
      break;
    }
  }
  if (RenderContext == nullptr) {
    ShowMessageBox("Error setting pixel format.", "SetPixelFormat");
    return false;
  }
  SDL_GL_MakeCurrent(DeviceContext, RenderContext);
  InitGL();
  return true;
}

void InitGL() {
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void ResizeView(int32_t Width, int32_t Height) {
  glViewport(0, 0, Width, Height);
  float aspect = 1.0f;
  if (Width > 0 && Height > 0) aspect = static_cast<float>(static_cast<double>(Width) / Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, aspect, 1.0, 300.0);
  SetCamera();
}

void SetCamera() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 20, 120, 0, 30, 0, 0, 1, 0);
}

void ClearView() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

bool SwapView() {
  if (DeviceContext == nullptr || RenderContext == nullptr) return false;
  SDL_GL_SwapWindow(DeviceContext);
  return true;
}

void DestroyContext() {
  if (DeviceContext != nullptr) SDL_GL_MakeCurrent(DeviceContext, nullptr);
  if (RenderContext != nullptr) SDL_GL_DeleteContext(RenderContext);
  RenderContext = nullptr;
  DeviceContext = nullptr;
  DepthBits = 0;
}

int ContextDepthBits() { return DepthBits; }
