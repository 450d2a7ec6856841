// A connection to the X display for tests that look at real windows from
// outside: the top-level windows of a process, their names and pixels.
// Other tests open and close windows on the same display at the same time: a
// window that goes between XQueryTree and a question about it is passed over
// instead of ending the program through Xlib's default error handler.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

class TXDisplay {
 public:
  TXDisplay() : Display(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreErrors); }
  ~TXDisplay() {
    if (Display != nullptr) XCloseDisplay(Display);
  }
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;

  Window Root() const { return DefaultRootWindow(Display); }

  std::vector<Window> TopLevelWindows() const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(Display, Root(), &root, &parent, &children, &count) != 0) {
      windows.assign(children, children + count);
      if (children != nullptr) XFree(children);
    }
    return windows;
  }

  // The process that owns W (_NET_WM_PID), or -1.
  long Pid(Window W) const {
    const Atom pidAtom = XInternAtom(Display, "_NET_WM_PID", True);
    if (pidAtom == None) return -1;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(Display, W, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
      if (format == 32 && items == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  }

  std::string Name(Window W) const {
    const Atom netName = XInternAtom(Display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(Display, "UTF8_STRING", True);
    std::string name;
    if (netName != None && utf8 != None) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(Display, W, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
              Success &&
          data != nullptr) {
        name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
      }
    }
    if (name.empty()) {
      char* text = nullptr;
      if (XFetchName(Display, W, &text) != 0 && text != nullptr) {
        name = text;
        XFree(text);
      }
    }
    return name;
  }

  bool Viewable(Window W) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Display, W, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // Viewable top-level windows of process ProcessId.
  std::vector<Window> WindowsOf(long ProcessId) const {
    std::vector<Window> found;
    for (Window w : TopLevelWindows()) {
      if (Pid(w) == ProcessId && Viewable(w)) found.push_back(w);
    }
    return found;
  }
  Window WindowOf(long ProcessId) const {
    const std::vector<Window> windows = WindowsOf(ProcessId);
    return windows.empty() ? 0 : windows.front();
  }

  // W's client area as top-down rows of red, green, blue bytes; empty when it
  // cannot be read.
  std::vector<uint8_t> GrabRgb(Window W, int Width, int Height) const {
    std::vector<uint8_t> pixels;
    XImage* image = XGetImage(Display, W, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        pixels.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> Shift(image->red_mask)));
        pixels.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> Shift(image->green_mask)));
        pixels.push_back(static_cast<uint8_t>((pixel & image->blue_mask) >> Shift(image->blue_mask)));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // True when every pixel of W's client area is black.
  bool Black(Window W, int Width, int Height) const {
    const std::vector<uint8_t> pixels = GrabRgb(W, Width, Height);
    if (pixels.empty()) return false;
    for (const uint8_t channel : pixels) {
      if (channel != 0) return false;
    }
    return true;
  }

  void SetRootBackground(unsigned long Pixel) const {
    XSetWindowBackground(Display, Root(), Pixel);
    XClearWindow(Display, Root());
    XSync(Display, False);
  }

  ::Display* Display;

 private:
  static int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }
  static int Shift(unsigned long Bits) {
    int shift = 0;
    while (Bits != 0 && (Bits & 1) == 0) {
      Bits >>= 1;
      ++shift;
    }
    return shift;
  }
};
