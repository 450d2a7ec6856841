// The windowing toolkit over SDL2: forms, application events, message loop.
#include "Forms.h"

#include <algorithm>
#include <cstdio>

#include "EndOnRequest.h"
#include "MessageBox.h"
#include "UglContext.h"
#include "WindowBackground.h"

TApplication* Application = nullptr;

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(const TFormDescription& ADescription)
    : Description(ADescription),
      FLeft(ADescription.Left),
      FTop(ADescription.Top),
      FWidth(ADescription.Width),
      FHeight(ADescription.Height) {
  // Without a frame yet, the client area is given the whole outer size; the
  // frame, if a window manager adds one, is taken off once it is known
  // (FitFrameToDescription, from Show and the window's events).
  Window = CreateWindowWithPixelFormat(Description.Caption.c_str(), Description.Left, Description.Top,
                                       Description.Width, Description.Height,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (Window == nullptr) {
    std::fprintf(stderr, "Cannot create the window \"%s\": %s\n", Description.Caption.c_str(), SDL_GetError());
  }
}

TForm::~TForm() {
  if (Window != nullptr) SDL_DestroyWindow(Window);
}

void TForm::Show() {
  if (!Shown) {
    Shown = true;
    if (OnShow) OnShow(this);
  }
  if (Window == nullptr || FVisible) return;
  // Without a context nothing draws on the window: the window system shows
  // the form's colour there.
  if (SDL_GL_GetCurrentContext() == nullptr) SetWindowBackground(Window, Description.Color);
  SDL_ShowWindow(Window);
  FVisible = true;
  FitFrameToDescription();
  // The size report of a window put on screen.
  SizeChanged();
}

void TForm::FitFrameToDescription() {
  if (FrameFitted) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(Window, &top, &left, &bottom, &right) != 0) return;
  // No frame (yet): a window manager reports it some time after the window
  // is on screen, and then this runs again from the window's events.
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
  FrameFitted = true;
  // SDL places and sizes the client area; the description gives the frame.
  SDL_SetWindowSize(Window, std::max(1, Description.Width - left - right),
                    std::max(1, Description.Height - top - bottom));
  SDL_SetWindowPosition(Window, Description.Left + left, Description.Top + top);
}

void TForm::SizeChanged() {
  int width = 0, height = 0;
  SDL_GetWindowSize(Window, &width, &height);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(Window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  FWidth = width + left + right;
  FHeight = height + top + bottom;
  if (OnResize) OnResize(this);
}

void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Window != nullptr) SDL_HideWindow(Window);
  FVisible = false;
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

bool TForm::HandleEvent(const SDL_Event& Event) {
  if (Event.type != SDL_WINDOWEVENT || Window == nullptr || Event.window.windowID != SDL_GetWindowID(Window)) {
    return false;
  }
  if (FVisible) FitFrameToDescription();
  switch (Event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (FVisible) SizeChanged();
      break;
    case SDL_WINDOWEVENT_MOVED: {
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(Window, &top, &left, &bottom, &right) != 0) top = left = 0;
      FLeft = Event.window.data1 - left;
      FTop = Event.window.data2 - top;
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      Close();
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TApplicationEvents

TApplicationEvents::TApplicationEvents() {
  if (Application != nullptr) Application->AddEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (Application != nullptr) Application->RemoveEvents(this);
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication() {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  // Forms first: their components unhook themselves from this application,
  // and their windows go.
  while (!Forms.empty()) Forms.pop_back();
  Main = nullptr;
  // SDL itself is left for the process's exit to end. SDL_Quit would close
  // the X display, and with it Mesa would unload its driver while the few
  // allocations the driver keeps after its first frame still exist; a leak
  // checker could then no longer tell that they belong to the system's
  // driver. Nothing of the viewer outlives the process either way.
  if (Application == this) Application = nullptr;
}

bool TApplication::Initialize() {
  if (SdlStarted) return true;
  // An ordinary desktop window: the screen saver may run.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  SdlStarted = true;
  EndOnRequest();
  return true;
}

void TApplication::AddForm(std::unique_ptr<TForm> Form) {
  if (Main == nullptr) Main = Form.get();
  Forms.push_back(std::move(Form));
}

void TApplication::AddEvents(TApplicationEvents* Events) { EventHooks.push_back(Events); }

void TApplication::RemoveEvents(TApplicationEvents* Events) {
  EventHooks.erase(std::remove(EventHooks.begin(), EventHooks.end(), Events), EventHooks.end());
}

void TApplication::Run() {
  if (Main == nullptr || Main->Handle() == nullptr) return;
  try {
    Main->Show();
  } catch (const std::exception& error) {
    HandleException(error);
    // The show handler ended early; the window still goes on screen.
    Main->Show();
  }
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
}

void TApplication::HandleException(const std::exception& Error) { ShowMessageBox(Error.what(), Title); }

void TApplication::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

bool TApplication::ProcessMessage() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return false;
  Dispatch(event);
  return true;
}

void TApplication::Idle() {
  bool done = true;
  // A copy: a handler may add or remove hooks.
  const std::vector<TApplicationEvents*> hooks = EventHooks;
  for (TApplicationEvents* hook : hooks) {
    if (FTerminated) return;
    if (hook->OnIdle) hook->OnIdle(hook, done);
  }
  if (done && !FTerminated) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) Dispatch(event);
  }
}

void TApplication::Dispatch(const SDL_Event& Event) {
  if (Event.type == SDL_QUIT) {
    if (Main != nullptr) Main->Close();
    else Terminate();
    return;
  }
  for (const auto& form : Forms) {
    if (form->HandleEvent(Event)) return;
  }
}
