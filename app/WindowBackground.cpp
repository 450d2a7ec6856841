// A window's background through X11: the X server paints it on every
// exposure and resize by itself, also while the program waits in a modal
// message box.
#include "WindowBackground.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Channel (0-255) placed in the bits of Mask.
unsigned long Place(unsigned Channel, unsigned long Mask) {
  int shift = 0;
  while (Mask != 0 && ((Mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (((Mask >> (shift + bits)) & 1) != 0) ++bits;
  const unsigned long value = bits >= 8 ? static_cast<unsigned long>(Channel) << (bits - 8) : Channel >> (8 - bits);
  return (value << shift) & Mask;
}

// The pixel value of Rgb in the window's visual. Colour-decomposed visuals
// take it from their masks (SDL gives a DirectColor window a linear ramp,
// and allocates its whole colormap); others ask the colormap.
bool PixelOf(Display* Connection, const XWindowAttributes& Attributes, uint32_t Rgb, unsigned long& Pixel) {
  const unsigned r = (Rgb >> 16) & 0xFF, g = (Rgb >> 8) & 0xFF, b = Rgb & 0xFF;
  const Visual* visual = Attributes.visual;
  if (visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor)) {
    Pixel = Place(r, visual->red_mask) | Place(g, visual->green_mask) | Place(b, visual->blue_mask);
    return true;
  }
  XColor colour{};
  colour.red = static_cast<unsigned short>(r * 0x101);
  colour.green = static_cast<unsigned short>(g * 0x101);
  colour.blue = static_cast<unsigned short>(b * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(Connection, Attributes.colormap, &colour) == 0) return false;
  Pixel = colour.pixel;
  return true;
}

}  // namespace

bool SetWindowBackground(SDL_Window* Target, uint32_t Rgb) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Target == nullptr || SDL_GetWindowWMInfo(Target, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  unsigned long pixel = 0;
  if (!PixelOf(display, attributes, Rgb, pixel)) return false;
  XSetWindowBackground(display, window, pixel);
  XClearWindow(display, window);
  XFlush(display);
  return true;
}
