// render3ds FILE -o OUT.png [--size WxH]: draws one frame of a .3ds file the
// way the viewer draws it, with no display and no window, and writes it as a
// PNG. The model is loaded as the viewer loads it (from the folder that holds
// FILE, message boxes on standard error) with the context current, lighting
// is switched on as at the viewer's start-up, and the view is the viewer's
// own for a window of W x H (870 x 612 by default). --authored draws the
// model's authored scene (materials per face, smoothing groups) instead.
// Exit status: 0 written, 1 nothing written (and why on standard error),
// 2 usage error.
#include <GL/gl.h>
#include <unistd.h>  // Required for: chdir(), getcwd()

#include <charconv>  // Required for: std::from_chars()
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "FileAccess.h"
#include "FloatControl.h"
#include "MessageBox.h"
#include "OffscreenContext.h"
#include "PngFile.h"
#include "UglContext.h"
#include "Unit3DS.h"

namespace {

// The viewer's window, whose outer size is its viewport.
constexpr int kDefaultWidth = 870;
constexpr int kDefaultHeight = 612;
constexpr int kMaxSide = 16384;

struct TOptions {
  std::string File;
  std::string Output;
  int Width = kDefaultWidth;
  int Height = kDefaultHeight;
  bool Authored = false;
};

void Usage(std::FILE* Out) { std::fprintf(Out, "usage: render3ds FILE -o OUT.png [--size WxH] [--authored]\n"); }

// "WxH" with both sides from 1 to kMaxSide.
bool ParseSize(const std::string& Text, int& Width, int& Height) {
  const char* end = Text.data() + Text.size();
  int w = 0, h = 0;
  const auto first = std::from_chars(Text.data(), end, w);
  if (first.ec != std::errc() || first.ptr == end || *first.ptr != 'x') return false;
  const auto second = std::from_chars(first.ptr + 1, end, h);
  if (second.ec != std::errc() || second.ptr != end) return false;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  Width = w;
  Height = h;
  return true;
}

// False on a usage error.
bool ParseArguments(int Argc, char** Argv, TOptions& Options) {
  bool haveFile = false;
  bool optionsEnded = false;
  for (int i = 1; i < Argc; ++i) {
    const std::string argument = Argv[i];
    if (!optionsEnded && argument == "-o") {
      if (++i >= Argc) return false;
      Options.Output = Argv[i];
    } else if (!optionsEnded && argument == "--size") {
      if (++i >= Argc || !ParseSize(Argv[i], Options.Width, Options.Height)) return false;
    } else if (!optionsEnded && argument == "--authored") {
      Options.Authored = true;
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return false;
    } else if (haveFile) {
      return false;
    } else {
      Options.File = argument;
      haveFile = true;
    }
  }
  return haveFile && !Options.Output.empty();
}

// Path as it names a file after a change of working directory.
std::string Absolute(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') return Path;
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof folder) == nullptr) return Path;
  return std::string(folder) + "/" + Path;
}

// Moves into the folder that holds FileName; returns the name to load from
// there, or an empty string when the folder cannot be entered.
std::string EnterModelFolder(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  if (slash == std::string::npos) return FileName;
  const std::string folder = slash == 0 ? "/" : FileName.substr(0, slash);
  if (::chdir(folder.c_str()) != 0) return {};
  return FileName.substr(slash + 1);
}

// The viewer's start-up and first frame: the fixed state, the model loaded
// with the context current, light 0 and lighting, then the view for the
// window's size, a clear and the model. Returns false when the file could
// not be loaded. The model is freed on return, its texture names deleted
// while the context is still current.
bool DrawFrame(const std::string& ModelName, int Width, int Height, bool Authored) {
  InitGL();
  T3DModel model;
  if (!model.LoadFromFile(ModelName)) return false;
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  ResizeView(Width, Height);
  ClearView();
  if (Authored) {
    TAuthoredScene::Build(model).Draw();
  } else {
    model.Draw();
  }
  glFinish();
  return true;
}

std::vector<uint8_t> ReadFrame(int Width, int Height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

int Fail(const std::string& Why) {
  std::fprintf(stderr, "render3ds: %s\n", Why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout);
    return 0;
  }
  TOptions options;
  if (!ParseArguments(argc, argv, options)) {
    Usage(stderr);
    return 2;
  }
  SetFloatingPointEnvironment();
  SetMessageBoxHandler(MessageBoxToStandardError);

  const std::string output = Absolute(options.Output);
  if (!TFile::Open(options.File).IsOpen()) return Fail("cannot open " + options.File);
  const std::string modelName = EnterModelFolder(options.File);
  if (modelName.empty()) return Fail("cannot enter the folder of " + options.File);

  std::string error;
  std::vector<uint8_t> pixels;
  {
    std::unique_ptr<TOffscreenContext> context = TOffscreenContext::Create(options.Width, options.Height, error);
    if (!context) return Fail("no offscreen OpenGL context: " + error);
    if (!DrawFrame(modelName, options.Width, options.Height, options.Authored)) {
      return Fail(options.File + " is not a 3DS file (it does not start with a main chunk)");
    }
    pixels = ReadFrame(options.Width, options.Height);
  }
  if (!WritePngFromBottomUp(output, options.Width, options.Height, pixels.data(), error)) {
    return Fail("cannot write " + options.Output + ": " + error);
  }
  return 0;
}
