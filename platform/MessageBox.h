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

// Writes boxes to standard error instead of showing them.
void MessageBoxToStandardError(const std::string& Text, const std::string& Caption);

// For a program that is asked to end (SIGTERM, SIGINT): closes the box being
// shown, if any, so that ShowMessageBox returns, and sends every later box
// to standard error instead of the screen. Safe to call from a signal
// handler.
void EndMessageBoxes();
