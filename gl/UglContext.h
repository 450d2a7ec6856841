// The OpenGL context of the main window and the fixed view: pixel format,
// one context current on the UI thread, the fixed OpenGL state, viewport,
// projection and camera for a window size, and the per-frame clear and swap.
#pragma once

#include <cstdint>

struct SDL_Window;

// Sets up a double-buffered RGBA context with a depth buffer on Window and
// makes it current. On failure shows "Error setting pixel format." and
// returns false; OpenGL calls then have no effect.
bool CreateContext(SDL_Window* Window);
void InitGL();
void ResizeView(int32_t Width, int32_t Height);
void SetCamera();
void ClearView();
bool SwapView();
void DestroyContext();
// Depth buffer bits of the context that CreateContext made (0 before).
int ContextDepthBits();
