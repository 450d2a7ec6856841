// How the program ends when it is asked to from outside or loses its display.
#pragma once

// Once SDL is started: SIGTERM and SIGINT, at any time, close the message box
// being shown (if any) and then take SDL's way to the usual close of the main
// window (an SDL_QUIT event); a lost connection to the X display ends the
// program at once with a message on standard error and exit status 1.
void EndOnRequest();

// From then on, a signal that arrives while Condition() holds ends the
// program at once, as the signal does by default (after closing the message
// box being shown). Condition must be safe to call from a signal handler.
void EndAtOnceWhile(bool (*Condition)());
