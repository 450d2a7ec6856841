// The modal message box: text, caption, an OK button, no owner window. Every
// report the system makes to the user goes through ShowMessageBox, so tests
// and command-line tools can take the boxes over with a handler of their own.
#pragma once

#include <functional>
#include <string>

using TMessageBoxHandler = std::function<void(const std::string& Text, const std::string& Caption)>;

// Shows one box and returns once it is dismissed. Without a display (or when
// SDL cannot show one) the box is written to standard error as "caption: text".
void ShowMessageBox(const std::string& Text, const std::string& Caption);

// Routes every later box to Handler (an empty handler restores the default).
// Returns the handler that was in place.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);

// Routes the boxes of this thread to *Handler, ahead of the process's route
// (nullptr: the process's route again); Handler must outlive its use.
// Returns the one in place. A load on a thread of its own collects its
// messages this way while other threads go on as before.
const TMessageBoxHandler* SetThreadMessageBoxHandler(const TMessageBoxHandler* Handler);

// The display's box: shows one and returns true once it was seen to, or
// false to have it written to standard error. The program's windowing
// library installs it while the program starts; without one, boxes with no
// handler go to standard error.
using TDisplayMessageBox = bool (*)(const std::string& Text, const std::string& Caption);
void SetDisplayMessageBox(TDisplayMessageBox Show);

// Writes boxes to standard error instead of showing them.
void MessageBoxToStandardError(const std::string& Text, const std::string& Caption);

// For a program that is asked to end (SIGTERM, SIGINT): closes the box being
// shown, if any, so that ShowMessageBox returns, and sends every later box
// to standard error instead of the screen. Safe to call from a signal
// handler.
void EndMessageBoxes();
