// Message boxes on the screen through SDL, installed as the process's
// display while the program starts (the library is linked whole, so this
// file is always part of a program that links it).
//
// On X11, SDL shows the box from a child process and waits for it, so a
// program ending on a signal has the child to close first. Which process is
// that child is learnt at the fork itself: while a box is being shown, a
// fork handler in the child writes the child's id to a page that both
// processes share.
#include "MessageBox.h"

#include <SDL.h>        // Required for: SDL_ShowSimpleMessageBox()
#include <pthread.h>    // Required for: pthread_atfork()
#include <signal.h>     // Required for: kill(), SIGKILL
#include <sys/mman.h>   // Required for: mmap()
#include <unistd.h>     // Required for: getpid(), _exit()

#include <atomic>
#include <new>      // Required for: placement new
#include <cstdlib>   // Required for: std::getenv()
#include <mutex>     // Required for: std::call_once()

namespace {

bool HaveDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Shared between the program and the child that shows its box.
struct TBoxState {
  std::atomic<int> Opening{0};  // the program is inside SDL's box call
  std::atomic<pid_t> Child{0};  // the child showing it, once forked
  std::atomic<int> Ending{0};   // EndMessageBoxes was called
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

std::atomic<TBoxState*> SharedBox{nullptr};
std::atomic<int> Ending{0};  // this process's own copy, for before the page exists

// In the child of every fork: when the program is showing a box, this is
// the box's process. It ends at once if the program is already ending.
void InForkedChild() {
  TBoxState* box = SharedBox.load();
  if (box == nullptr || box->Opening.load() == 0) return;
  box->Child.store(getpid());
  if (box->Ending.load() != 0) _exit(1);
}

TBoxState* BoxState() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* page = mmap(nullptr, sizeof(TBoxState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    SharedBox.store(new (page) TBoxState);
    pthread_atfork(nullptr, nullptr, InForkedChild);
  });
  return SharedBox.load();
}

}  // namespace

namespace {

// Shows the box on the display, when there is one and the program is not
// ending. True when the box was seen to (shown, or closed for the ending).
bool ShowOnDisplay(const std::string& Text, const std::string& Caption) {
  if (!HaveDisplay() || Ending.load() != 0) return false;
  TBoxState* box = BoxState();
  if (box != nullptr) box->Opening.store(1);
  const bool shown = SDL_ShowSimpleMessageBox(0, Caption.c_str(), Text.c_str(), nullptr) == 0;
  if (box != nullptr) {
    box->Opening.store(0);
    box->Child.store(0);
  }
  // A box closed because the program is ending was seen: nothing more.
  return shown || Ending.load() != 0;
}

[[maybe_unused]] const bool Installed = (SetDisplayMessageBox(ShowOnDisplay), true);

}  // namespace

void EndMessageBoxes() {
  Ending.store(1);
  TBoxState* box = SharedBox.load();
  if (box == nullptr) return;
  box->Ending.store(1);
  const pid_t child = box->Child.load();
  if (child > 0) kill(child, SIGKILL);
}
