// `viewer3ds FILE` as a real program on the X display: the window carries the
// file's name, shows the model framed, uses no processor time while nothing
// happens, and ends cleanly on SIGTERM. Its command line errors and --help
// need no display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "ChunkWriter.h"
#include "ViewerProcess.h"
#include "XDisplay.h"

namespace {

// An unset or empty DISPLAY means there is no X server, and the window tests skip.
bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// User and system time of a process so far, in seconds.
double ProcessorSeconds(pid_t Pid) {
  std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  // The command name in field 2 is in parentheses and may itself hold spaces or ')'. The last ')'
  // ends it, and the text two characters on starts at field 3.
  const size_t close = text.rfind(')');
  // Returns -1 when the stat file could not be read, for example once the process is gone.
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long ticks = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && (fields >> field); ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  // Ticks become seconds: 25 ticks at 100 per second give 0.25.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct TRun {
  // Stays -1 when the shell did not exit normally, for example when a signal killed it.
  int Exit = -1;
  std::string Output, Error;
};

TRun RunViewer(const std::string& Arguments) {
  const std::string folder = ::testing::TempDir();
  const std::string out = folder + "explorer-out.txt", err = folder + "explorer-err.txt";
  // Arguments go to the shell unquoted, so one string can hold several words. Output and errors go
  // to files in the temporary folder, replaced on each call and read back below.
  const int status = std::system(("'" V3DS_VIEWER "' " + Arguments + " >'" + out + "' 2>'" + err + "'").c_str());
  TRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream o(out), e(err);
  run.Output.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
  run.Error.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return run;
}

TEST(ExplorerProgram, CommandLineErrorsAndHelpNeedNoWindow) {
  const TRun help = RunViewer("--help");
  EXPECT_EQ(help.Exit, 0);
  EXPECT_EQ(help.Output.rfind("usage: viewer3ds", 0), 0u) << help.Output;
  const TRun version = RunViewer("--version");
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Output.rfind("viewer3ds ", 0), 0u) << version.Output;
  // Usage errors must exit with 2, start stderr with "viewer3ds: " and include the usage text.
  // "--design" alone fails because it names no FILE.
  for (const char* bad : {"a.3ds b.3ds", "a.3ds --maps", "a.3ds --maps /no/such/folder", "--fast a.3ds", "--design"}) {
    const TRun run = RunViewer(bad);
    EXPECT_EQ(run.Exit, 2) << bad;
    EXPECT_EQ(run.Error.rfind("viewer3ds: ", 0), 0u) << run.Error;
    EXPECT_NE(run.Error.find("usage: viewer3ds"), std::string::npos) << run.Error;
  }
}

TEST(ExplorerProgram, ShowsTheSampleFramedIdlesWithoutWorkAndEndsOnSigterm) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);
  const std::string errors = ::testing::TempDir() + "explorer-program-err.txt";
  // In the child, stderr goes to a file so sanitizer reports can be searched afterwards. The leak
  // suppressions are set only when the caller gave none. _exit(127) ends a child whose exec failed
  // without running the parent's exit handlers.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
      ::setenv("LSAN_OPTIONS", "suppressions=" V3DS_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
    }
    ::execl(V3DS_VIEWER, V3DS_VIEWER, V3DS_SAMPLE_DIR "/corvane.3ds", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Window window = 0;
  // The window is found among those of the child's pid by its full caption, which must carry the
  // file's name.
  const bool appeared = Eventually([&] {
    for (const Window w : x.WindowsOf(pid)) {
      if (x.Name(w) == "3DS Model Class. By Veltrani. - corvane.3ds") window = w;
    }
    return window != 0;
  });
  EXPECT_TRUE(appeared) << "no window named after the file";
  if (appeared) {
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(x.Display, window, &attributes), 0);
    // Framed: the model covers a good share of the window.
    double share = 0;
    EXPECT_TRUE(Eventually([&] {
      const std::vector<uint8_t> pixels = x.GrabRgb(window, attributes.width, attributes.height);
      size_t lit = 0;
      // A pixel counts as lit when any channel is non-zero. A share above 0.08 means more than 8%
      // of the window shows the model.
      for (size_t i = 0; i + 2 < pixels.size(); i += 3) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
      share = pixels.empty() ? 0 : static_cast<double>(lit) / static_cast<double>(pixels.size() / 3);
      return share > 0.08;
    })) << "lit share " << share;
    // Nothing happens: the explorer waits instead of drawing frame after
    // frame (drawing without pause, the sample takes more than half a
    // second of the two on a machine shared with other work).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = ProcessorSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = ProcessorSeconds(pid) - before;
    // Under 0.2 s in 2 s is below a tenth of one processor.
    EXPECT_LT(used, 0.2) << "processor seconds used while idle";
    std::cout << "processor seconds while idle for 2 s: " << used << "\n";
  }
  int status = 0;
  EXPECT_TRUE(StopViewer(pid, status)) << "the explorer did not end on SIGTERM";
  std::ifstream file(errors);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // SIGTERM must end the viewer with exit status 0, not death by the signal. The test of a model
  // still opening expects the opposite.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
  // stderr must hold no sanitizer or error report.
  for (const char* sign : {"runtime error", "LeakSanitizer", "ERROR"}) {
    EXPECT_EQ(text.find(sign), std::string::npos) << text;
  }
}

// A model that takes the explorer seconds to open: Objects grids of 65535
// vertices and 65535 faces, smoothing bits in bands.
void WriteLargeModel(const std::string& Path, int Objects) {
  using namespace chunkwriter;
  // 255 columns by 257 rows give 65535 vertices, so every index fits in uint16_t.
  constexpr int kColumns = 255, kRows = 257;
  std::vector<float> xyz;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) xyz.insert(xyz.end(), {float(c), std::sin(float(r * c) * 0.01f), float(r)});
  }
  std::vector<uint16_t> faces;
  for (int f = 0; f < 65535; ++f) {
    // Two triangles per cell, 254 cells per row. For f=509: f/2=254, r=254/254%256=1, c=254%254=0,
    // the odd second triangle of cell (1,0).
    const int r = f / 2 / (kColumns - 1) % (kRows - 1), c = f / 2 % (kColumns - 1);
    const auto at = [](int R, int C) { return static_cast<uint16_t>(R * kColumns + C); };
    if (f % 2 == 0) {
      faces.insert(faces.end(), {at(r, c), at(r + 1, c), at(r, c + 1)});
    } else {
      faces.insert(faces.end(), {at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
    }
  }
  Bytes smoothing;
  // The smoothing bit moves on every 4096 faces: faces 0..4095 use bit 0, 4096..8191 bit 1,
  // cycling through 32 bits.
  for (int f = 0; f < 65535; ++f) Append(smoothing, U32(1u << (f / 4096 % 32)));
  // One object, written Objects times under the chunks that hold them.
  const Bytes object = NamedObject("grid", {Chunk(0x4100, {VertexList(xyz), FaceList(faces, {Chunk(0x4150, smoothing)})})});
  const Bytes version = Chunk(0x3D3E, U32(3)), meshVersion = Chunk(0x0002, U32(3));
  // Each chunk length counts its 6-byte header (2-byte id, 4-byte length) and everything inside
  // it. The editor chunk holds the version chunk and all Objects copies, and the root adds its own
  // header and the mesh version.
  const uint32_t editorLength = static_cast<uint32_t>(6 + version.size() + object.size() * static_cast<size_t>(Objects));
  const Bytes head = Cat({U16(0x4D4D), U32(static_cast<uint32_t>(6 + meshVersion.size() + editorLength)), meshVersion,
                          U16(0x3D3D), U32(editorLength), version});
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<long>(head.size()));
  // The objects follow the header unchanged, so the lengths above must already count all of them.
  for (int i = 0; i < Objects; ++i) out.write(reinterpret_cast<const char*>(object.data()), static_cast<long>(object.size()));
}

TEST(ExplorerProgram, EndsWithinASecondOfASignalWhileOpeningALargeModel) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);
  const std::string folder = ::testing::TempDir();
  const std::string model = folder + "explorer-large.3ds";
  // Sixty copies of the grid keep the viewer busy opening the file long enough to be signalled
  // mid-load.
  WriteLargeModel(model, 60);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int err = ::open((folder + "explorer-large-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      ::execl(V3DS_VIEWER, V3DS_VIEWER, model.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The window is up before the model is opened; its caption gains the
    // file's name once the model is in.
    std::string caption;
    const bool appeared = Eventually([&] {
      const std::vector<Window> windows = x.WindowsOf(pid);
      if (!windows.empty()) caption = x.Name(windows.front());
      return !windows.empty();
    });
    EXPECT_TRUE(appeared) << "no window";
    // After a second the caption must still lack the file's name, so the signal arrives while the
    // model is being opened.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const Window w : x.WindowsOf(pid)) caption = x.Name(w);
    EXPECT_EQ(caption.find("explorer-large.3ds"), std::string::npos) << "opened before the signal: " << caption;
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, signal);
    int status = 0;
    const bool ended = Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    // A viewer that did not end is killed and reaped, so no child outlives the test and status is
    // filled.
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(seconds, 1.0) << "seconds from the signal to the end";
    // Here the viewer must die from the signal itself, not exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    std::cout << "ended " << seconds << " s after the signal\n";
  }
  std::remove(model.c_str());
}

}  // namespace
