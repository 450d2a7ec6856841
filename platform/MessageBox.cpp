// Message boxes through SDL, with a text fallback for machines without a display.
#include "MessageBox.h"

#include <SDL.h>     // Required for: SDL_ShowSimpleMessageBox()
#include <cstdio>    // Required for: std::fprintf()
#include <cstdlib>   // Required for: std::getenv()

namespace {

TMessageBoxHandler& CurrentHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

bool HaveDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

void MessageBoxToStandardError(const std::string& Text, const std::string& Caption) {
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
}

void ShowMessageBox(const std::string& Text, const std::string& Caption) {
  if (CurrentHandler()) {
    CurrentHandler()(Text, Caption);
    return;
  }
  if (HaveDisplay() &&
      SDL_ShowSimpleMessageBox(0, Caption.c_str(), Text.c_str(), nullptr) == 0) {
    return;
  }
  MessageBoxToStandardError(Text, Caption);
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  TMessageBoxHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(Handler);
  return previous;
}
