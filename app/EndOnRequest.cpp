// SIGTERM and SIGINT: SDL turns them into an SDL_QUIT event, which the loop
// handles like a click on the window's close box. A message box, though, is
// shown from a child process that SDL waits for, so the loop would not run
// until someone dismissed it; the handler here closes that box first and then
// hands the signal to SDL's handler.
//
// While a program opens a large model, its loop does not run for seconds;
// when it says nothing is lost by ending then (EndAtOnceWhile), the signal
// ends it at once, as it would without a handler.
//
// A lost X connection: Xlib calls its I/O error handler and then exits. Its
// default one prints a terse "XIO: fatal IO error", and the exit runs the
// libraries' exit handlers, which may talk to the display again. This one
// says what happened and ends the process straight away.
#include "EndOnRequest.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <errno.h>    // Required for: program_invocation_short_name
#include <signal.h>   // Required for: sigaction()
#include <unistd.h>   // Required for: getpid(), _exit()

#include <cstdio>

#include "MessageBox.h"

namespace {

pid_t ProgramId = 0;
struct sigaction Previous[2] = {};  // SDL's handlers for SIGINT, SIGTERM
struct sigaction Ours = {};
bool (*volatile AtOnce)() = nullptr;

struct sigaction& PreviousFor(int Signal) { return Signal == SIGINT ? Previous[0] : Previous[1]; }

void OnEndRequest(int Signal) {
  // Forked children (the message box's) inherit this handler: they just go.
  if (getpid() != ProgramId) _exit(1);
  const int savedErrno = errno;
  EndMessageBoxes();
  const struct sigaction& previous = PreviousFor(Signal);
  if (AtOnce != nullptr && AtOnce()) {
    signal(Signal, SIG_DFL);
    raise(Signal);
  } else if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
    // SDL installed nothing (an application may ask it not to): end as
    // the signal would have ended the program.
    signal(Signal, previous.sa_handler);
    raise(Signal);
  } else if ((previous.sa_flags & SA_SIGINFO) == 0) {
    previous.sa_handler(Signal);
    // SDL's handler puts itself back in place; ours goes first again.
    sigaction(Signal, &Ours, nullptr);
  }
  errno = savedErrno;
}

int OnDisplayLost(Display* Connection) {
  if (getpid() == ProgramId) {
    std::fprintf(stderr, "%s: the connection to the X display \"%s\" was lost; ending.\n",
                 program_invocation_short_name, Connection != nullptr ? DisplayString(Connection) : "");
  }
  _exit(1);
}

}  // namespace

void EndAtOnceWhile(bool (*Condition)()) { AtOnce = Condition; }

void EndOnRequest() {
  ProgramId = getpid();
  Ours.sa_handler = OnEndRequest;
  sigemptyset(&Ours.sa_mask);
  Ours.sa_flags = SA_RESTART;
  sigaction(SIGINT, &Ours, &Previous[0]);
  sigaction(SIGTERM, &Ours, &Previous[1]);
  if (SDL_strcmp(SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "", "x11") == 0) {
    XSetIOErrorHandler(OnDisplayLost);
  }
}
