// The windowing toolkit that the viewer's window and program entry are
// written against, over SDL2: a main window made from
// a resource description with show, resize and close events, an
// application-events component whose idle event carries a done flag, the
// application object with its message loop, and the window's native handle.
//
// What the viewer needs of the toolkit, and how this one keeps it:
// - The window is made hidden. Entering the message loop runs the show event,
//   then puts the window on screen and reports its size (the resize event).
// - Every later change of size is reported (SDL_WINDOWEVENT_SIZE_CHANGED).
//   Width and Height are the outer size, frame and title bar included: the
//   client size plus the borders that the window manager reports (none
//   without a window manager).
// - When no event waits, the idle event runs; only when its handler leaves
//   Done true does the loop wait for the next event.
// - A close request of the window, SDL_QUIT (which SDL also sends for SIGINT
//   and SIGTERM, after closing a message box that is up) and Close() run the
//   close event; closing the main window ends the loop. A lost display ends
//   the program with a message (EndOnRequest).
// - Where no OpenGL context draws, the window shows its background colour.
// - An exception that leaves a handler ends that handler only: the loop shows
//   its text in a message box captioned with the application's title and goes
//   on, as the desktop toolkits of the viewer's first home do.
#pragma once

#include <SDL.h>

#include <cstdint>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

// What a form's resource description sets.
struct TFormDescription {
  std::string Caption;
  int Left = 0;
  int Top = 0;
  int Width = 0;   // outer size, frame included
  int Height = 0;
  uint32_t Color = 0xF0F0F0;  // background, 0xRRGGBB: the system's button face
};

class TForm : public TObject {
 public:
  // Makes the window, hidden, with the description's caption, position and
  // outer size, sizeable, with a pixel format that serves OpenGL.
  explicit TForm(const TFormDescription& Description);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The native window handle; nullptr when no window could be made.
  SDL_Window* Handle() const { return Window; }
  const std::string& Caption() const { return Description.Caption; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Visible() const { return FVisible; }

  // Runs OnShow (the first time only), puts the window on screen, and
  // reports its size.
  void Show();
  // Runs OnClose; unless the handler sets caNone, hides the window and, for
  // the main window, ends the application.
  void Close();
  // Handles one event meant for this window; false when it is not for it.
  bool HandleEvent(const SDL_Event& Event);

  TNotifyEvent OnShow;
  TNotifyEvent OnResize;
  TCloseEvent OnClose;

 private:
  // Takes the current outer size from the window and reports it.
  void SizeChanged();
  // Once the window manager has told the size of the frame it adds, makes
  // the outer size and position those of the description (once).
  void FitFrameToDescription();

  TFormDescription Description;
  SDL_Window* Window = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = false;
  bool Shown = false;
  bool FrameFitted = false;
};

// Hooks the application's events; here, its idle event.
class TApplicationEvents : public TObject {
 public:
  TApplicationEvents();
  ~TApplicationEvents() override;
  TApplicationEvents(const TApplicationEvents&) = delete;
  TApplicationEvents& operator=(const TApplicationEvents&) = delete;

  TIdleEvent OnIdle;
};

class TApplication : public TObject {
 public:
  // The first application object made becomes the global Application.
  TApplication();
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts SDL's video and event subsystems; false (with a line on standard
  // error) when there is no display to open a window on.
  bool Initialize();
  // Creates a form of class T; the first one becomes the main window. The
  // application owns its forms and frees them when it is destroyed.
  template <typename T>
  void CreateForm(T*& Reference) {
    auto form = std::make_unique<T>();
    Reference = form.get();
    AddForm(std::move(form));
  }
  TForm* MainForm() const { return Main; }
  // Caption of the message that reports an exception.
  std::string Title = "Project1";

  // The message loop: shows the main window, then handles events and idles
  // until Terminate. Returns at once when the main window has no handle.
  void Run();
  // One pass of the loop: handles one waiting event, or, when none waits,
  // runs the idle event (and waits for an event when it leaves Done true).
  void HandleMessage();
  // Handles one waiting event; false when none waits.
  bool ProcessMessage();
  void Idle();
  void Terminate() { FTerminated = true; }
  // Reports an exception that left an event handler.
  void HandleException(const std::exception& Error);
  bool Terminated() const { return FTerminated; }

  // Used by TApplicationEvents.
  void AddEvents(TApplicationEvents* Events);
  void RemoveEvents(TApplicationEvents* Events);

 private:
  void AddForm(std::unique_ptr<TForm> Form);
  void Dispatch(const SDL_Event& Event);

  std::vector<std::unique_ptr<TForm>> Forms;
  TForm* Main = nullptr;
  std::vector<TApplicationEvents*> EventHooks;
  bool FTerminated = false;
  bool SdlStarted = false;  // SDL_Init succeeded (SDL_Quit is left to the exit)
};

// The application object of the program (nullptr when there is none).
extern TApplication* Application;
