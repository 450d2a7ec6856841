// The viewer on a real X display (Xvfb) with Mesa, in a working directory
// without corvane.3ds: the window has its caption, position and size, the
// client area is black, no message box appears, and closing ends cleanly.
// Once in this process (frames read back with glReadPixels), once as the
// real program, seen from outside through Xlib and stopped with SIGTERM.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>  // Required for: WIFEXITED()
#include <unistd.h>    // Required for: mkdtemp()

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Forms.h"
#include "TestSupport.h"
#include "UglContext.h"
#include "Unit1.h"
#include "Unit3DS.h"
#include "ViewerProcess.h"
#include "XDisplay.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "3DS Model Class. By Veltrani.";

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// An empty working directory for the duration of a test.
class TEmptyWorkingDirectory {
 public:
  TEmptyWorkingDirectory() {
    Previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "viewer3ds-test-XXXXXX").string();
    Path = mkdtemp(pattern.data());
    fs::current_path(Path);
  }
  ~TEmptyWorkingDirectory() {
    fs::current_path(Previous);
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  fs::path Path;

 private:
  fs::path Previous;
};

// --------------------------------------------------------------------------
// In this process.

TEST(Viewer, InProcessWithoutAModelTheFramesAreBlackAndNothingIsReported) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TEmptyWorkingDirectory directory;
  TMessageRecorder messages;
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  app.CreateForm(Form1);
  ASSERT_NE(Form1->Handle(), nullptr);

  int frames = 0;
  bool checked = false;
  TApplicationEvents inspector;
  inspector.OnIdle = [&](TObject*, bool&) {
    if (++frames < 3) return;
    // The frame just presented, from the front buffer.
    std::vector<unsigned char> pixels(870 * 612 * 3, 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, 870, 612, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glReadBuffer(GL_BACK);
    size_t notBlack = 0;
    for (unsigned char channel : pixels) notBlack += channel != 0;
    EXPECT_EQ(notBlack, 0u);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 870, 612}));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    SDL_Window* window = Form1->Handle();
    EXPECT_STREQ(SDL_GetWindowTitle(window), kCaption);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(x, 222);
    EXPECT_EQ(y, 168);
    EXPECT_EQ(w, 870);
    EXPECT_EQ(h, 612);
    EXPECT_EQ(Form1->Width(), 870);
    EXPECT_EQ(Form1->Height(), 612);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    ASSERT_NE(Form1->Model, nullptr);
    EXPECT_EQ(Form1->Model->ObjectCount(), 0);
    checked = true;

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  };
  app.Run();

  EXPECT_TRUE(checked);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(messages.Messages.empty());
  EXPECT_EQ(Form1->Model, nullptr);
  EXPECT_FALSE(HasContext());
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  std::cout << "Depth buffer: asked for " << RequestedDepthBits() << " bits\n";
}

// --------------------------------------------------------------------------
// The real program, from outside.

// Starts the viewer in Directory, waits for its window, checks the window's
// caption, position and size and that it is the viewer's only window (no
// message box), runs WhileShown on it, then stops the viewer with SIGTERM
// and checks that it ended cleanly: exit status 0, nothing on standard error
// that tells of a message, a sanitizer finding or a leak.
void RunProgram(TXDisplay& X, const fs::path& Directory, const std::function<void(Window, int, int)>& WhileShown) {
  TEmptyWorkingDirectory scratch;
  const fs::path errors = scratch.Path / "stderr.txt";
  const pid_t pid = StartViewer(V3DS_VIEWER, Directory, errors);
  ASSERT_GT(pid, 0);
  Window window = 0;
  const bool appeared = Eventually([&] {
    const std::vector<Window> windows = X.WindowsOf(pid);
    if (!windows.empty()) window = windows.front();
    return window != 0;
  });
  if (appeared) {
    EXPECT_EQ(X.Name(window), kCaption);
    XWindowAttributes attributes{};
    EXPECT_NE(XGetWindowAttributes(X.Display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, 870);
    EXPECT_EQ(attributes.height, 612);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(X.Display, window, X.Root(), 0, 0, &left, &top, &child);
    EXPECT_EQ(left, 222);
    EXPECT_EQ(top, 168);
    WhileShown(window, attributes.width, attributes.height);
    // No message box: the viewer's only window is the main one.
    EXPECT_EQ(X.WindowsOf(pid).size(), 1u);
    for (Window w : X.TopLevelWindows()) {
      if (!X.Viewable(w)) continue;
      const std::string name = X.Name(w);
      EXPECT_NE(name, "SetPixelFormat");
      EXPECT_NE(name, "Warning");
    }
  } else {
    ADD_FAILURE() << "the viewer's window did not appear";
  }

  int status = 0;
  if (!StopViewer(pid, status)) ADD_FAILURE() << "the viewer did not end on SIGTERM";
  std::ifstream file(errors);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << text;
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  }
  for (const char* sign : {"SetPixelFormat", "Warning", "ERROR", "runtime error", "LeakSanitizer", "BMP Unit",
                           "Texture", "TGA File Error"}) {
    EXPECT_EQ(text.find(sign), std::string::npos) << text;
  }
}

TEST(Viewer, TheProgramWithoutAModelShowsABlackWindowAndExitsCleanlyOnSigterm) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);
  TEmptyWorkingDirectory directory;
  // Whatever lies under a window that nothing draws on shows through it:
  // white here, so that black means the viewer drew its frames.
  x.SetRootBackground(WhitePixel(x.Display, DefaultScreen(x.Display)));
  RunProgram(x, directory.Path, [&](Window W, int Width, int Height) {
    EXPECT_TRUE(Eventually([&] { return x.Black(W, Width, Height); })) << "the client area did not turn black";
  });
  x.SetRootBackground(BlackPixel(x.Display, DefaultScreen(x.Display)));
}

// Counts pixels of the client area by a rough kind of colour.
struct TColourCounts {
  int Lit = 0;     // anything but black
  int Yellow = 0;  // the wing stripes (TGA)
  int Blue = 0;    // the canopy (JPEG)
  int Red = 0;     // the hull's band (BMP)
};

TColourCounts CountColours(TXDisplay& X, Window W, int Width, int Height) {
  TColourCounts counts;
  XImage* image = XGetImage(X.Display, W, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return counts;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                b = static_cast<int>(p & 0xFF);
      if (r + g + b > 30) ++counts.Lit;
      if (r > 120 && g > 90 && b < 60) ++counts.Yellow;
      if (b > 90 && b > r + 40 && b > g + 20) ++counts.Blue;
      if (r > 100 && g < 60 && b < 60) ++counts.Red;
    }
  }
  XDestroyImage(image);
  return counts;
}

// The README's picture: the sample spacecraft, with its three texture maps
// (BMP, JPEG, TGA) on it, and a clean exit after it was drawn.
TEST(Viewer, TheProgramDrawsTheSampleWithItsThreeMapsAndExitsCleanly) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);
  RunProgram(x, V3DS_SAMPLE_DIR, [&](Window W, int Width, int Height) {
    TColourCounts counts;
    EXPECT_TRUE(Eventually([&] {
      counts = CountColours(x, W, Width, Height);
      return counts.Lit > 20000 && counts.Yellow > 500 && counts.Blue > 200 && counts.Red > 100;
    })) << "lit " << counts.Lit << ", yellow " << counts.Yellow << ", blue " << counts.Blue << ", red "
        << counts.Red;
    std::cout << "Sample picture: " << counts.Lit << " lit pixels, " << counts.Yellow << " yellow, " << counts.Blue
              << " blue, " << counts.Red << " red\n";
    // The craft sits inside the picture: its edge rows and columns are black.
    XImage* image = XGetImage(x.Display, W, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                              AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int edge = 0;
    for (int i = 0; i < Width; ++i) edge += (XGetPixel(image, i, 0) & 0xFFFFFF) != 0;
    for (int i = 0; i < Width; ++i) edge += (XGetPixel(image, i, Height - 1) & 0xFFFFFF) != 0;
    for (int i = 0; i < Height; ++i) edge += (XGetPixel(image, 0, i) & 0xFFFFFF) != 0;
    for (int i = 0; i < Height; ++i) edge += (XGetPixel(image, Width - 1, i) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    EXPECT_EQ(edge, 0);
  });
}

}  // namespace
