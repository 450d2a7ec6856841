// The window's OpenGL context through SDL, and the fixed view.
#include "UglContext.h"

#include <SDL.h>

#include "MessageBox.h"

namespace {

// DeviceContext (the window whose surface the context draws
// on) and RenderContext.
SDL_Window* DeviceContext = nullptr;
SDL_GLContext RenderContext = nullptr;
// What the window was made with, and what the context got.
int RequestedDepth = 0;
int ContextDepth = 0;
bool Failed = false;

// The pixel format request as SDL attributes: double buffer, 8 bits of red,
// green and blue (a 32-bit colour request), no alpha, accumulation or
// stencil buffer, and DepthBits of depth. Legacy context (no version or
// profile asked for), so OpenGL 1.1 and the fixed-function pipeline are there.
void RequestPixelFormat(int DepthBits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, DepthBits);
}

}  // namespace

SDL_Window* CreateWindowWithPixelFormat(const char* Caption, int Left, int Top, int Width, int Height,
                                        uint32_t Flags) {
  for (const int bits : kDepthRequests) {
    RequestPixelFormat(bits);
    SDL_Window* window = SDL_CreateWindow(Caption, Left, Top, Width, Height, Flags | SDL_WINDOW_OPENGL);
    if (window != nullptr) {
      RequestedDepth = bits;
      return window;
    }
  }
  // No pixel format for OpenGL: the window still opens, without a picture.
  RequestedDepth = 0;
  return SDL_CreateWindow(Caption, Left, Top, Width, Height, Flags & ~static_cast<uint32_t>(SDL_WINDOW_OPENGL));
}

bool CreateContext(SDL_Window* Window) {
  DeviceContext = Window;
  // The same request as the window's own; where the platform chooses the
  // format only now (not on X11), fall back as the window did.
  if (Window != nullptr && (SDL_GetWindowFlags(Window) & SDL_WINDOW_OPENGL) != 0) {
    for (const int bits : kDepthRequests) {
      if (RequestedDepth != 0 && bits > RequestedDepth) continue;
      RequestPixelFormat(bits);
      RenderContext = SDL_GL_CreateContext(Window);
      if (RenderContext != nullptr) break;
    }
  }
  if (RenderContext == nullptr) {
    Failed = true;
    ShowMessageBox("Error setting pixel format.", "SetPixelFormat");
    return false;
  }
  Failed = false;
  SDL_GL_MakeCurrent(DeviceContext, RenderContext);
  // Asked through SDL, so that no OpenGL call of ours comes before InitGL's.
  ContextDepth = 0;
  if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &ContextDepth) != 0) ContextDepth = 0;
  InitGL();
  return true;
}

bool SwapView() {
  if (DeviceContext == nullptr || RenderContext == nullptr) return false;
  SDL_GL_SwapWindow(DeviceContext);
  return true;
}

void DestroyContext() {
  if (RenderContext != nullptr) {
    SDL_GL_MakeCurrent(DeviceContext, nullptr);
    SDL_GL_DeleteContext(RenderContext);
  }
  RenderContext = nullptr;
  DeviceContext = nullptr;
  ContextDepth = 0;
  Failed = false;
}

bool HasContext() { return RenderContext != nullptr; }
bool ContextFailed() { return Failed; }
int RequestedDepthBits() { return RequestedDepth; }
int ContextDepthBits() { return ContextDepth; }
