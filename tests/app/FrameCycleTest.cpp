// The main window's handlers and the frame cycle, with the OpenGL
// context unit and OpenGL itself replaced by recorders, on windows of SDL's
// dummy video driver: one log shows window creation, the handlers' context
// operations, the model's OpenGL calls and every frame, in order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChunkWriter.h"
#include "FakeUglContext.h"
#include "Forms.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "Unit3DS.h"

namespace {

using namespace chunkwriter;
using Calls = std::vector<std::string>;

const Calls& Log() { return glrecord::Calls(); }

// Position of the first Text at or after From; the log's size when absent.
size_t Find(const std::string& Text, size_t From = 0) {
  const auto found = std::find(Log().begin() + static_cast<std::ptrdiff_t>(std::min(From, Log().size())), Log().end(), Text);
  return static_cast<size_t>(found - Log().begin());
}
size_t FindLast(const std::string& Text) {
  const auto found = std::find(Log().rbegin(), Log().rend(), Text);
  return found == Log().rend() ? Log().size() : static_cast<size_t>(Log().rend() - found - 1);
}
size_t Count(const std::string& Text) { return static_cast<size_t>(std::count(Log().begin(), Log().end(), Text)); }

std::string Dump() {
  std::string text;
  for (const std::string& call : Log()) text += "  " + call + "\n";
  return text;
}

// An extra idle handler, hooked after the window's own, that sees the loop
// after each frame and can steer it. It stops the loop after a bound, so a
// broken loop fails instead of running on.
class TDriver {
 public:
  std::function<void(int Frame)> AfterFrame;
  int Frames = 0;
  // Where no window handler keeps the loop from waiting, the driver can.
  bool KeepIdling = false;
  TDriver() {
    Events.OnIdle = [this](TObject*, bool& Done) {
      ++Frames;
      if (Frames > 100000) {
        ADD_FAILURE() << "the loop did not end";
        Application->Terminate();
        return;
      }
      if (KeepIdling) Done = false;
      if (AfterFrame) AfterFrame(Frames);
    };
  }

 private:
  TApplicationEvents Events;
};

void PushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// What the window's close button sends.
void PushClose(SDL_Window* Window) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(Window);
  SDL_PushEvent(&close);
}

class FrameCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    fakegl::Reset();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Two objects, so that freeing the model shows in the log: each deletes
    // its texture name.
    Files.Add("corvane.3ds", Model3ds({NamedObject("one", {}), NamedObject("two", {})}));
    ASSERT_TRUE(App.Initialize());
    App.CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    ASSERT_NE(Form1->Handle(), nullptr) << SDL_GetError();
  }

  TMemoryFiles Files;
  TMessageRecorder Messages;
  TApplication App;
};

TEST_F(FrameCycle, TheWindowIsMadeHiddenFromItsDescriptionAndNoHandlerRuns) {
  EXPECT_EQ(Log(), (Calls{"CreateWindowWithPixelFormat"}));
  EXPECT_EQ(Form1->Model, nullptr);
  SDL_Window* window = Form1->Handle();
  EXPECT_STREQ(SDL_GetWindowTitle(window), "3DS Model Class. By Veltrani.");
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(x, 222);
  EXPECT_EQ(y, 168);
  EXPECT_EQ(w, 870);
  EXPECT_EQ(h, 612);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_EQ(App.MainForm(), Form1);
}

TEST_F(FrameCycle, HandlersDoTheirWorkInOrder) {
  glrecord::Reset();
  // A size reported before the show: no context yet, so no view is set.
  Form1->FormResize(Form1);
  EXPECT_TRUE(Log().empty()) << Dump();

  Form1->FormShow(Form1);
  EXPECT_EQ(Log(), (Calls{"CreateContext", "glEnable(GL_LIGHT0)", "glEnable(GL_LIGHTING)"})) << Dump();
  EXPECT_EQ(fakegl::ContextWindow, Form1->Handle());
  ASSERT_NE(Form1->Model, nullptr);
  EXPECT_EQ(Form1->Model->ObjectCount(), 2);

  glrecord::Reset();
  Form1->FormResize(Form1);
  EXPECT_EQ(Log(), (Calls{"ResizeView(870, 612)"}));

  glrecord::Reset();
  bool done = true;
  Form1->ApplicationEvents1Idle(Form1->ApplicationEvents1.get(), done);
  EXPECT_FALSE(done);
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log().front(), "ClearView");
  EXPECT_EQ(Log().back(), "SwapView");
  EXPECT_EQ(Count("ClearView"), 1u);

  glrecord::Reset();
  TCloseAction action = caHide;
  Form1->FormClose(Form1, action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(Log(), (Calls{"glDeleteTextures(1, 0)", "glDeleteTextures(1, 0)", "DestroyContext"})) << Dump();
  EXPECT_EQ(Form1->Model, nullptr);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(FrameCycle, WithoutAContextTheShowGoesOnAndNoViewIsSet) {
  fakegl::FailCreateContext = true;
  glrecord::Reset();
  Form1->FormShow(Form1);
  EXPECT_EQ(Log(), (Calls{"CreateContext", "glEnable(GL_LIGHT0)", "glEnable(GL_LIGHTING)"}));
  ASSERT_NE(Form1->Model, nullptr);
  EXPECT_EQ(Form1->Model->ObjectCount(), 2);
  glrecord::Reset();
  Form1->FormResize(Form1);
  EXPECT_TRUE(Log().empty()) << Dump();
}

TEST_F(FrameCycle, TheLoopShowsThenResizesThenRendersWhenIdleAndFreesTheModelBeforeTheContext) {
  TDriver driver;
  int framesAfterResize = 0;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 3) SDL_SetWindowSize(Form1->Handle(), 640, 480);
    if (Count("ResizeView(640, 480)") > 0 && ++framesAfterResize == 3) PushQuit();
  };
  App.Run();

  // Window, then the show handler while the window is still hidden, then
  // the first size report, then frames.
  const size_t created = Find("CreateWindowWithPixelFormat");
  const size_t context = Find("CreateContext");
  const size_t light0 = Find("glEnable(GL_LIGHT0)");
  const size_t lighting = Find("glEnable(GL_LIGHTING)");
  const size_t firstResize = Find("ResizeView(870, 612)");
  const size_t firstFrame = Find("ClearView");
  EXPECT_LT(created, context);
  EXPECT_LT(context, light0);
  EXPECT_LT(light0, lighting);
  EXPECT_LT(lighting, firstResize);
  EXPECT_LT(firstResize, firstFrame) << Dump();
  EXPECT_FALSE(fakegl::WindowWasShownAtCreateContext);
  EXPECT_EQ(Count("CreateContext"), 1u);

  // The change of size is reported once, between frames 3 and 4.
  EXPECT_EQ(Count("ResizeView(640, 480)"), 1u);
  const size_t secondResize = Find("ResizeView(640, 480)");
  EXPECT_EQ(std::count(Log().begin(), Log().begin() + static_cast<std::ptrdiff_t>(secondResize), "ClearView"), 3);
  EXPECT_EQ(Form1->Width(), 640);
  EXPECT_EQ(Form1->Height(), 480);

  // One frame per idle pass: clear, draw, present; none after the close.
  EXPECT_EQ(Count("ClearView"), static_cast<size_t>(driver.Frames));
  EXPECT_EQ(Count("SwapView"), static_cast<size_t>(driver.Frames));
  EXPECT_EQ(driver.Frames, 6);
  for (size_t at = Find("ClearView"); at < Log().size(); at = Find("ClearView", at + 1)) {
    EXPECT_LT(Find("SwapView", at), Find("ClearView", at + 1));
  }

  // Closing: the objects delete their texture names, then the context goes.
  const size_t destroyed = Find("DestroyContext");
  EXPECT_EQ(destroyed, Log().size() - 1) << Dump();
  EXPECT_EQ(Count("glDeleteTextures(1, 0)"), 2u);
  EXPECT_LT(FindLast("SwapView"), Find("glDeleteTextures(1, 0)"));
  EXPECT_LT(FindLast("glDeleteTextures(1, 0)"), destroyed);
  EXPECT_EQ(Form1->Model, nullptr);
  EXPECT_TRUE(App.Terminated());
  EXPECT_FALSE(Form1->Visible());
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(FrameCycle, ClosingTheWindowEndsTheLoopWithNoFurtherFrame) {
  TDriver driver;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 2) PushClose(Form1->Handle());
  };
  App.Run();
  EXPECT_EQ(driver.Frames, 2);
  EXPECT_EQ(Count("ClearView"), 2u);
  EXPECT_EQ(Log().back(), "DestroyContext");
  EXPECT_EQ(Form1->Model, nullptr);
}

// SDL turns SIGTERM (and SIGINT) into SDL_QUIT, which closes the window like
// its close button: the model and the context are released.
TEST_F(FrameCycle, SigtermClosesTheWindow) {
  TDriver driver;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 2) std::raise(SIGTERM);
  };
  App.Run();
  EXPECT_EQ(driver.Frames, 2);
  EXPECT_EQ(Count("glDeleteTextures(1, 0)"), 2u);
  EXPECT_EQ(Log().back(), "DestroyContext");
}

TEST_F(FrameCycle, ASizeReportBeforeTheShowChangesNothingAndTheShowReportsTheSize) {
  // The window is resized while still hidden: nothing runs until the loop
  // shows it, and then the show comes before any size report.
  SDL_SetWindowSize(Form1->Handle(), 700, 500);
  TDriver driver;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 1) PushQuit();
  };
  App.Run();
  EXPECT_LT(Find("CreateContext"), Find("ResizeView(700, 500)")) << Dump();
  EXPECT_EQ(Count("ResizeView(870, 612)"), 0u);
}

// The toolkit's own part, with forms of the tests' own on SDL's dummy driver.
class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    fakegl::Reset();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_TRUE(App.Initialize());
  }
  TApplication App;
};

// An exception that leaves a handler is shown in a box captioned with the
// application's title, and the loop goes on.
struct TThrowingForm : TForm {
  TThrowingForm() : TForm({"throws", 10, 10, 200, 100}) {
    OnShow = [](TObject*) { throw std::runtime_error("Couldn't decode"); };
  }
};

TEST_F(Toolkit, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn) {
  TMessageRecorder messages;
  TThrowingForm* form = nullptr;
  App.CreateForm(form);
  TDriver driver;
  driver.KeepIdling = true;
  bool shown = false;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 1) shown = form->Visible();
    if (Frame == 2) PushQuit();
  };
  App.Run();
  // The show handler ended early; the window came on screen all the same.
  EXPECT_TRUE(shown);
  EXPECT_EQ(messages.Messages, (std::vector<TMessage>{{"Couldn't decode", "Project1"}}));
  EXPECT_EQ(driver.Frames, 2);
}

// A close handler that sets caNone refuses the close: the window stays on
// screen and the loop goes on; the next close it lets through ends the loop.
struct TRefusingForm : TForm {
  TRefusingForm() : TForm({"refuses", 10, 10, 200, 100}) {
    OnClose = [this](TObject*, TCloseAction& Action) {
      ++Closes;
      if (Closes == 1) Action = caNone;
    };
  }
  int Closes = 0;
};

TEST_F(Toolkit, ACloseTheHandlerRefusesLeavesTheWindowAndTheLoopRunning) {
  TRefusingForm* form = nullptr;
  App.CreateForm(form);
  TDriver driver;
  driver.KeepIdling = true;
  bool visibleAfterRefusal = false, runningAfterRefusal = false;
  driver.AfterFrame = [&](int Frame) {
    if (Frame == 2) PushClose(form->Handle());
    if (Frame == 3) {
      visibleAfterRefusal = form->Visible() && (SDL_GetWindowFlags(form->Handle()) & SDL_WINDOW_SHOWN) != 0;
      runningAfterRefusal = !App.Terminated();
      PushClose(form->Handle());
    }
  };
  App.Run();
  EXPECT_EQ(form->Closes, 2);
  EXPECT_TRUE(visibleAfterRefusal);
  EXPECT_TRUE(runningAfterRefusal);
  EXPECT_EQ(driver.Frames, 3);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(App.Terminated());
}

}  // namespace
