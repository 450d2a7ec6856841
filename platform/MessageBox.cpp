// The route of every box: this thread's handler, the process's handler, the
// display (when a program links one), standard error.
#include "MessageBox.h"

#include <atomic>
#include <cstdio>  // Required for: std::fprintf()

namespace {

// Function-local static, so the process's handler is built on first use whatever the order of
// static initialisation; it stays empty until SetMessageBoxHandler installs one.
TMessageBoxHandler& CurrentHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

// Not owned: the caller of SetThreadMessageBoxHandler keeps it alive. A set pointer to an empty
// function falls through to the process's route.
thread_local const TMessageBoxHandler* ThreadHandler = nullptr;
std::atomic<TDisplayMessageBox> Display{nullptr};

}  // namespace

void MessageBoxToStandardError(const std::string& Text, const std::string& Caption) {
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
}

void ShowMessageBox(const std::string& Text, const std::string& Caption) {
  if (ThreadHandler != nullptr && *ThreadHandler) {
    (*ThreadHandler)(Text, Caption);
    return;
  }
  if (CurrentHandler()) {
    CurrentHandler()(Text, Caption);
    return;
  }
  // Acquire pairs with the release store in SetDisplayMessageBox; a display that returns false
  // falls through to standard error.
  const TDisplayMessageBox display = Display.load(std::memory_order_acquire);
  if (display != nullptr && display(Text, Caption)) return;
  MessageBoxToStandardError(Text, Caption);
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  TMessageBoxHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(Handler);
  return previous;
}

const TMessageBoxHandler* SetThreadMessageBoxHandler(const TMessageBoxHandler* Handler) {
  const TMessageBoxHandler* previous = ThreadHandler;
  ThreadHandler = Handler;
  return previous;
}

void SetDisplayMessageBox(TDisplayMessageBox Show) { Display.store(Show, std::memory_order_release); }
