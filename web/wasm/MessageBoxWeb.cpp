// Message boxes in the browser build: there is no window to show one in, so
// every box goes to the handler the caller installed (the converter's entry
// collects them for the page), else to standard error (the console).
#include "MessageBox.h"

#include <cstdio>

namespace {

TMessageBoxHandler& CurrentHandler() {
  static TMessageBoxHandler handler;
  return handler;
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
  MessageBoxToStandardError(Text, Caption);
}

void EndMessageBoxes() {}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  TMessageBoxHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(Handler);
  return previous;
}
