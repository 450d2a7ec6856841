// The real viewer, each test on an X server of its own (Xvfb, started here):
// its message boxes are real windows that a key press closes; without GLX
// its window shows the button-face colour; SIGTERM and SIGINT end it cleanly
// while a box is up; and when its X server dies it ends with a message.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChunkWriter.h"
#include "ViewerProcess.h"
#include "XDisplay.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaption = "3DS Model Class. By Veltrani.";

// Polls Condition for at most Bound (a shorter one than Eventually's, where
// a condition is expected to hold soon if it ever does).
bool EventuallyWithin(std::chrono::seconds Bound, const std::function<bool()>& Condition) {
  const auto end = Clock::now() + Bound;
  while (Clock::now() < end) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Condition();
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream file(Path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A scratch folder, removed afterwards.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (fs::temp_directory_path() / "viewer3ds-display-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TScratch() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  fs::path Path;
};

// An Xvfb of this test's own, on a display number it picks itself; this
// process's DISPLAY points at it, so that Xlib, SDL and xdotool go there.
class TOwnXServer {
 public:
  explicit TOwnXServer(bool WithGlx) {
    int fds[2];
    if (pipe(fds) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      std::vector<const char*> args = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                                       "tcp"};
      if (!WithGlx) {
        args.push_back("-extension");
        args.push_back("GLX");
      }
      args.push_back(nullptr);
      execvp("Xvfb", const_cast<char* const*>(args.data()));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) Name = ":" + number;
    setenv("DISPLAY", Name.c_str(), 1);
  }
  ~TOwnXServer() { Kill(); }
  TOwnXServer(const TOwnXServer&) = delete;
  TOwnXServer& operator=(const TOwnXServer&) = delete;

  bool Running() const { return Pid > 0 && !Name.empty(); }
  void Kill() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }
  std::string Name;

 private:
  pid_t Pid = -1;
};

// The viewer, started in Directory with standard error going to a file.
class TViewer {
 public:
  TViewer(const fs::path& Directory, const fs::path& ErrorFile)
      : Pid(StartViewer(V3DS_VIEWER, Directory.string(), ErrorFile.string())), Errors(ErrorFile) {}
  ~TViewer() {
    if (Pid > 0 && !Ended) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
  TViewer(const TViewer&) = delete;
  TViewer& operator=(const TViewer&) = delete;

  // Waits for the end; false when the viewer is still running after the
  // bound (it is then killed).
  bool WaitForEnd() {
    const auto start = Clock::now();
    Ended = Eventually([&] { return waitpid(Pid, &ExitStatus, WNOHANG) == Pid; });
    Took = std::chrono::duration<double>(Clock::now() - start).count();
    return Ended;
  }
  std::string ErrorText() const { return ReadFile(Errors); }

  // Processes whose parent is the viewer (the message box's child).
  std::vector<pid_t> Children() const {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
      if (pid <= 0) continue;
      const std::string stat = ReadFile(fs::path("/proc") / entry->d_name / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == Pid) {
        children.push_back(pid);
      }
    }
    closedir(proc);
    return children;
  }

  pid_t Pid = -1;
  int ExitStatus = 0;
  double Took = 0;  // seconds from WaitForEnd's call to the end

 private:
  fs::path Errors;
  bool Ended = false;
};

// Whether process Pid is gone (or only a zombie left for someone to reap).
bool ProcessGone(pid_t Pid) {
  const std::string stat = ReadFile(fs::path("/proc") / std::to_string(Pid) / "stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || close == std::string::npos || stat[close + 2] == 'Z';
}

// The viewable top-level window named Name, or 0.
Window Named(const TXDisplay& X, const std::string& Name) {
  for (Window w : X.TopLevelWindows()) {
    if (X.Viewable(w) && X.Name(w) == Name) return w;
  }
  return 0;
}

XWindowAttributes Attributes(const TXDisplay& X, Window W) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(X.Display, W, &attributes);
  return attributes;
}

// The pixels of a box window, as its client area shows them.
std::vector<uint8_t> Picture(const TXDisplay& X, Window W) {
  const XWindowAttributes attributes = Attributes(X, W);
  return X.GrabRgb(W, attributes.width, attributes.height);
}

// Presses Enter with the pointer over W, as a person would (XTest events
// through xdotool).
void PressEnterOn(const TXDisplay& X, Window W) {
  const XWindowAttributes attributes = Attributes(X, W);
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(X.Display, W, X.Root(), 0, 0, &left, &top, &child);
  const std::string command = "xdotool mousemove " + std::to_string(left + attributes.width / 2) + " " +
                              std::to_string(top + attributes.height / 2) + " key Return";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A folder holding a corvane.3ds of version 4 and nothing else in it: loading
// it shows the version warning and an empty model.
void WriteVersion4Model(const fs::path& Folder) {
  using namespace chunkwriter;
  const Bytes file = Chunk(0x4D4D, {Chunk(0x0002, U32(4)), Chunk(0x3D3D, {Chunk(0x3D3E, U32(3))})});
  std::ofstream(Folder / "corvane.3ds", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                               static_cast<std::streamsize>(file.size()));
}

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// --------------------------------------------------------------------------

// The version warning is a real box, exactly as SDL draws one captioned
// "Warning" with the text "Unsupported file version." (the same box shown by
// this test is the picture it must match); Enter closes it, the viewer goes
// on to show its window and ends cleanly.
TEST(OwnDisplay, TheVersionWarningIsARealBoxThatEnterCloses) {
  if (!HaveXvfb()) GTEST_SKIP() << "needs Xvfb";
  TOwnXServer server(true);
  ASSERT_TRUE(server.Running());
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);

  // The reference: SDL's box with that caption and text, from a child of
  // this test.
  std::vector<uint8_t> reference;
  {
    const pid_t shower = fork();
    if (shower == 0) _exit(SDL_ShowSimpleMessageBox(0, "Warning", "Unsupported file version.", nullptr) == 0 ? 0 : 1);
    Window box = 0;
    ASSERT_TRUE(Eventually([&] { return (box = Named(x, "Warning")) != 0; })) << "SDL showed no box on Xvfb";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn after it is mapped
    reference = Picture(x, box);
    PressEnterOn(x, box);
    int status = 0;
    waitpid(shower, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Enter did not close the reference box";
    size_t drawn = 0;
    for (size_t i = 0; i + 2 < reference.size(); i += 3) {
      drawn += reference[i] != reference[0] || reference[i + 1] != reference[1] || reference[i + 2] != reference[2];
    }
    EXPECT_GT(drawn, 200u) << "the box shows no text or button";
  }

  TScratch scratch;
  WriteVersion4Model(scratch.Path);
  TViewer viewer(scratch.Path, scratch.Path / "stderr.txt");
  Window box = 0;
  ASSERT_TRUE(Eventually([&] { return (box = Named(x, "Warning")) != 0; })) << viewer.ErrorText();
  // Shown while the window is being shown: the window is not on screen yet.
  EXPECT_EQ(Named(x, kCaption), 0u);
  EXPECT_TRUE(EventuallyWithin(std::chrono::seconds(10), [&] { return Picture(x, box) == reference; }))
      << "the viewer's box is not SDL's box with that caption and text";
  PressEnterOn(x, box);

  Window window = 0;
  EXPECT_TRUE(Eventually([&] { return (window = Named(x, kCaption)) != 0; })) << "the viewer did not go on";
  EXPECT_EQ(Named(x, "Warning"), 0u);
  kill(viewer.Pid, SIGTERM);
  ASSERT_TRUE(viewer.WaitForEnd());
  const std::string errors = viewer.ErrorText();
  EXPECT_TRUE(WIFEXITED(viewer.ExitStatus) && WEXITSTATUS(viewer.ExitStatus) == 0) << viewer.ExitStatus << "\n" << errors;
  EXPECT_EQ(errors, "");  // the box went to the screen, not to standard error
}

// Without GLX no context can be made: after the "SetPixelFormat" box the
// window shows the button-face colour, also after it is resized and after
// another window lay over it.
TEST(OwnDisplay, WithoutAContextTheWindowShowsTheButtonFaceColour) {
  if (!HaveXvfb()) GTEST_SKIP() << "needs Xvfb";
  TOwnXServer server(false);
  ASSERT_TRUE(server.Running());
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);
  TScratch scratch;
  TViewer viewer(scratch.Path, scratch.Path / "stderr.txt");

  Window box = 0;
  ASSERT_TRUE(Eventually([&] { return (box = Named(x, "SetPixelFormat")) != 0; })) << viewer.ErrorText();
  PressEnterOn(x, box);
  Window window = 0;
  ASSERT_TRUE(Eventually([&] { return (window = Named(x, kCaption)) != 0; })) << viewer.ErrorText();

  // Every pixel of the client area is (240, 240, 240).
  const auto buttonFace = [&] {
    const XWindowAttributes attributes = Attributes(x, window);
    const std::vector<uint8_t> pixels = x.GrabRgb(window, attributes.width, attributes.height);
    if (pixels.empty()) return false;
    for (const uint8_t channel : pixels) {
      if (channel != 240) return false;
    }
    return true;
  };
  EXPECT_TRUE(Eventually(buttonFace)) << "the client area is not the button-face colour";

  XResizeWindow(x.Display, window, 1000, 700);
  XSync(x.Display, False);
  EXPECT_TRUE(Eventually([&] { return Attributes(x, window).width == 1000 && buttonFace(); })) << "after a resize";

  // A black window over part of it, then gone: the uncovered part is exposed.
  const Window cover = XCreateSimpleWindow(x.Display, x.Root(), 300, 300, 400, 300, 0, 0,
                                           BlackPixel(x.Display, DefaultScreen(x.Display)));
  XMapRaised(x.Display, cover);
  XSync(x.Display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XDestroyWindow(x.Display, cover);
  XSync(x.Display, False);
  EXPECT_TRUE(Eventually(buttonFace)) << "after an exposure";

  kill(viewer.Pid, SIGTERM);
  ASSERT_TRUE(viewer.WaitForEnd());
  const std::string errors = viewer.ErrorText();
  EXPECT_TRUE(WIFEXITED(viewer.ExitStatus) && WEXITSTATUS(viewer.ExitStatus) == 0) << viewer.ExitStatus << "\n" << errors;
  EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
}

// SIGTERM or SIGINT while the version warning is up: the box's process goes,
// the window is closed the usual way, and the viewer exits with status 0 and
// no leak report.
TEST(OwnDisplay, ASignalWhileABoxIsUpEndsTheViewerCleanly) {
  if (!HaveXvfb()) GTEST_SKIP() << "needs Xvfb";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TOwnXServer server(true);
    ASSERT_TRUE(server.Running());
    TXDisplay x;
    ASSERT_NE(x.Display, nullptr);
    TScratch scratch;
    WriteVersion4Model(scratch.Path);
    TViewer viewer(scratch.Path, scratch.Path / "stderr.txt");
    ASSERT_TRUE(Eventually([&] { return Named(x, "Warning") != 0; })) << viewer.ErrorText();
    const std::vector<pid_t> children = viewer.Children();
    EXPECT_EQ(children.size(), 1u) << "SDL's box is expected in a child process";

    kill(viewer.Pid, signal);
    ASSERT_TRUE(viewer.WaitForEnd()) << "the viewer did not end with its box up";
    std::cout << "ended " << viewer.Took << " s after the signal\n";
    const std::string errors = viewer.ErrorText();
    EXPECT_TRUE(WIFEXITED(viewer.ExitStatus) && WEXITSTATUS(viewer.ExitStatus) == 0) << viewer.ExitStatus << "\n" << errors;
    EXPECT_EQ(errors, "");
    for (const pid_t child : children) EXPECT_TRUE(ProcessGone(child)) << "the box's process " << child;
    EXPECT_TRUE(EventuallyWithin(std::chrono::seconds(10), [&] { return Named(x, "Warning") == 0; }));
  }
}

// The X server dies under a viewer that draws frames, or that shows a box:
// the viewer ends with a non-zero status and says why.
TEST(OwnDisplay, AViewerWhoseDisplayDiesEndsWithAMessage) {
  if (!HaveXvfb()) GTEST_SKIP() << "needs Xvfb";
  for (const bool withBox : {false, true}) {
    SCOPED_TRACE(withBox ? "box up" : "drawing the sample");
    TOwnXServer server(true);
    ASSERT_TRUE(server.Running());
    const std::string display = server.Name;
    TScratch scratch;
    if (withBox) WriteVersion4Model(scratch.Path);
    std::unique_ptr<TViewer> viewer;
    {
      TXDisplay x;
      ASSERT_NE(x.Display, nullptr);
      viewer = std::make_unique<TViewer>(withBox ? scratch.Path : fs::path(V3DS_SAMPLE_DIR), scratch.Path / "stderr.txt");
      ASSERT_TRUE(Eventually([&] { return Named(x, withBox ? "Warning" : kCaption) != 0; })) << viewer->ErrorText();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.Kill();
    ASSERT_TRUE(viewer->WaitForEnd()) << "the viewer hangs without its display";
    std::cout << "ended " << viewer->Took << " s after the display died\n";
    const std::string errors = viewer->ErrorText();
    EXPECT_TRUE(WIFEXITED(viewer->ExitStatus) && WEXITSTATUS(viewer->ExitStatus) != 0) << viewer->ExitStatus << "\n" << errors;
    EXPECT_NE(errors.find("the connection to the X display \"" + display + "\" was lost"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
  }
}

}  // namespace
