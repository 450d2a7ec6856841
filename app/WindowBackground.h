// The colour the window system fills a window with wherever nothing else is
// drawn: after it is mapped, exposed or resized.
#pragma once

#include <SDL.h>

#include <cstdint>

// Sets Window's background to Rgb (0xRRGGBB) and repaints it; false when the
// window system gives no way to (only X11 does here).
bool SetWindowBackground(SDL_Window* Window, uint32_t Rgb);
