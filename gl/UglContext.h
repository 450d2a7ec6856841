// The OpenGL context of the main window and the fixed view: pixel
// format, one context current on the UI thread, the fixed OpenGL state,
// viewport, projection and camera for a window size, and the per-frame clear
// and swap.
//
// SDL stands in for GetDC/ChoosePixelFormat/SetPixelFormat/wgl*. The pixel
// format request (double buffer, RGBA with 32 colour bits, i.e.
// 8 bits each for red, green and blue and no alpha, 32 depth bits) becomes SDL
// GL attributes. On X11 the pixel format (the window's visual) is fixed when
// the window is made, so the request is made there, by
// CreateWindowWithPixelFormat; where a 32-bit depth buffer is not offered it
// falls back to 24 and then to 16 bits. CreateContext then makes the one
// context on that window.
//
// Without a context (before CreateContext, after it failed, after
// DestroyContext) no context is current, and OpenGL calls have no effect.
#pragma once

#include <cstdint>

struct SDL_Window;

// Depth buffer sizes asked for, best first.
inline constexpr int kDepthRequests[] = {32, 24, 16};

// Creates a window whose pixel format serves an OpenGL context as the viewer
// asks for one: the request above with the first depth of kDepthRequests that
// the platform offers. When none is offered, the window is made without
// OpenGL support (CreateContext will then fail). Flags are SDL window flags
// (SDL_WINDOW_OPENGL is added). Returns nullptr only when no window at all
// can be made.
SDL_Window* CreateWindowWithPixelFormat(const char* Caption, int Left, int Top, int Width, int Height,
                                        uint32_t Flags);

// Makes one rendering context on Window, makes it current and runs InitGL.
// When no context can be made, shows "Error setting pixel format." with the
// caption "SetPixelFormat" and returns false; the window is still held.
bool CreateContext(SDL_Window* Window);
// The fixed OpenGL state: clear colour, smooth shading, depth test.
void InitGL();
// Viewport (0, 0, Width, Height), a 45-degree perspective with the aspect
// Width / Height (1 when either is 0 or less), and the camera.
void ResizeView(int32_t Width, int32_t Height);
// Modelview := the fixed camera: eye (0, 20, 120), centre (0, 30, 0), up Y.
void SetCamera();
// Clears colour and depth.
void ClearView();
// Presents the back buffer; false when there is no context to present.
bool SwapView();
// No context current, the context deleted, the window let go.
void DestroyContext();

// True from a successful CreateContext until DestroyContext.
bool HasContext();
// True from a CreateContext that failed until DestroyContext: the
// "Failed" state, in which OpenGL calls must have no effect. Plain OpenGL
// calls without a current context do nothing, but GLU's gluBuild2DMipmaps
// asks glGetString for the version and crashes on the null answer, so code
// that calls it checks this first.
bool ContextFailed();
// Depth bits asked for by the last window made with
// CreateWindowWithPixelFormat (0 when it got no OpenGL support).
int RequestedDepthBits();
// Depth bits of the context that CreateContext made, as the platform reports
// them (0 without a context).
int ContextDepthBits();
