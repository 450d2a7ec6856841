// render3ds FILE... -o OUT: draws one frame of each .3ds file the way the
// viewer draws it, with no display and no window, and writes it as a PNG.
// Each model is loaded as the viewer loads it (from the folder that holds
// it, message boxes on standard error) with the context current, lighting is
// switched on as at the viewer's start-up, and the view is the viewer's own
// for a window of W x H (870 x 612 by default), or, with --fit, one that
// shows the whole model from a three-quarter view. --authored draws the
// model's authored scene (materials per face, smoothing groups) instead of
// T3DModel::Draw, from a load through the headless library: its maps are the
// pictures the library decoded (every format it reads), its messages the
// library's, and --frame N poses it by the library's placements at frame N.
// --camera views that scene from one of the file's cameras at the frame and
// --lights file lights it with the file's own lights and ambient colour
// instead of the viewer's headlight; both pose the scene (at frame 0 unless
// --frame says otherwise). --fit with a pose frames the posed model.
// Without --authored the picture is the fixed viewer's window, drawn from the
// viewer's own load and texture readers. --background gives the picture another background than the
// viewer's black; one that is not opaque makes a picture with alpha.
//
// Texture maps are looked for in the model's folder and the --maps folders
// only: the files may come from anyone, so a map name that leads elsewhere
// is not opened unless --allow-any-path is given.
//
// A file with nothing to draw (no object with a face that can be drawn)
// gets no picture: a blank one would pass for a model.
//
// Exit status: 0 every picture written, 1 something not written (and why on
// standard error), 2 usage error (a camera the file does not hold is one).
#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "Batch.h"
#include "FileAccess.h"
#include "FileView.h"
#include "FloatControl.h"
#include "Framing.h"
#include "MapSearch.h"
#include "LibraryScene.h"
#include "LibraryTextures.h"
#include "MessageBox.h"
#include "OffscreenContext.h"
#include "PngFile.h"
#include "UglContext.h"
#include "TextureHost.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

namespace fs = std::filesystem;

// The viewer's window, whose outer size is its viewport.
constexpr int kDefaultWidth = 870;
constexpr int kDefaultHeight = 612;
constexpr int kMaxSide = 16384;

const char kUsage[] =
    "usage: render3ds FILE -o OUT.png [options]\n"
    "       render3ds FILE|FOLDER... -o FOLDER [options]\n"
    "  FILE may be a path or a file:// URI\n"
    "  --size WxH, --size N picture size (default 870x612, the viewer's window; N: a square)\n"
    "  --fit                frame the whole model from a three-quarter view (35,25)\n"
    "                       instead of the viewer's fixed camera\n"
    "  --view AZIMUTH,ELEVATION\n"
    "                       turn the framed view (degrees; 0,0 the front; implies --fit)\n"
    "  --background R,G,B[,A]\n"
    "                       background colour, 0 to 255 each (default 0,0,0, the viewer's);\n"
    "                       an alpha A below 255 writes a picture with transparency\n"
    "  --recursive          look for .3ds files in the folders' sub-folders too\n"
    "  --jobs N             render in N processes (default: the number of cores)\n"
    "  --maps DIR           look for texture maps in DIR too (repeatable)\n"
    "  --allow-any-path     open texture maps wherever the file names them\n"
    "  --authored           draw the authored scene (materials per face, smoothing groups)\n"
    "  --frame N            draw the authored scene posed by the file's keyframer at frame N\n"
    "  --camera NAME|INDEX  view the posed scene from the file's camera of that name, or the\n"
    "                       INDEX-th (from 0), at the frame (0 without --frame)\n"
    "  --lights file|headlight\n"
    "                       light the posed scene with the file's lights and ambient colour,\n"
    "                       or with the viewer's headlight (the default)\n";

// The options every batch tool takes, and the picture's own.
struct TOptions : batch::TToolOptions {
  int Width = kDefaultWidth;
  int Height = kDefaultHeight;
  bool Fit = false;
  double Azimuth = kFitAzimuth;
  double Elevation = kFitElevation;
  bool Authored = false;
  bool HasBackground = false;  // else the viewer's own clear colour
  uint8_t Background[4] = {0, 0, 0, 255};
  bool HasFrame = false;  // draw the keyframer's pose at Frame (implies Authored)
  double Frame = 0;
  std::optional<std::string> Camera;  // the file's camera to view from (implies HasFrame)
  bool FileLights = false;            // the file's lights instead of the headlight
};

// "R,G,B" or "R,G,B,A": integers from 0 to 255.
bool ParseColor(const std::string& Text, uint8_t (&Rgba)[4]) {
  uint8_t parsed[4] = {0, 0, 0, 255};
  const char* at = Text.data();
  const char* const end = Text.data() + Text.size();
  int count = 0;
  for (; count < 4; ++count) {
    unsigned value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at || value > 255) return false;
    parsed[count] = static_cast<uint8_t>(value);
    at = next;
    if (at == end) break;
    if (*at++ != ',') return false;
  }
  if (at != end || count < 2 || count > 3) return false;
  std::copy(parsed, parsed + 4, Rgba);
  return true;
}

// Either a usage error (Problem set) or the options.
struct TParse {
  TOptions Options;
  std::string Problem;
  bool Help = false;
};

TParse ParseArguments(int Argc, char** Argv) {
  TOptions own;
  const auto ownOption = [&](const std::string& Option, const batch::TOptionValue& Value, std::string& Problem) {
    std::string text;
    if (Option == "--size") {
      if (Value(text) && !batch::ParseSize(text, kMaxSide, own.Width, own.Height)) {
        Problem = "--size " + text + ": give WIDTHxHEIGHT or one side N, each from 1 to " + std::to_string(kMaxSide);
      }
    } else if (Option == "--fit") {
      own.Fit = true;
    } else if (Option == "--view") {
      own.Fit = true;
      if (Value(text) && !batch::ParsePair(text, own.Azimuth, own.Elevation)) {
        Problem = "--view " + text + ": give AZIMUTH,ELEVATION in degrees, for instance 30,20";
      } else if (Problem.empty() && (own.Elevation < -90 || own.Elevation > 90)) {
        Problem = "--view " + text + ": the elevation lies between -90 and 90 degrees";
      }
    } else if (Option == "--background") {
      own.HasBackground = true;
      if (Value(text) && !ParseColor(text, own.Background)) {
        Problem = "--background " + text + ": give R,G,B or R,G,B,A, each from 0 to 255, for instance 255,255,255";
      }
    } else if (Option == "--authored") {
      own.Authored = true;
    } else if (Option == "--frame") {
      own.Authored = own.HasFrame = true;
      char* end = nullptr;
      if (Value(text)) {
        own.Frame = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !std::isfinite(own.Frame) || std::fabs(own.Frame) > 4.0e9) {
          Problem = "--frame " + text + ": give a frame number, for instance 30";
        }
      }
    } else if (Option == "--camera") {
      own.Authored = own.HasFrame = true;
      if (Value(text)) own.Camera = text;
    } else if (Option == "--lights") {
      if (Value(text)) {
        if (text == "file") {
          own.Authored = own.HasFrame = own.FileLights = true;
        } else if (text != "headlight") {
          Problem = "--lights " + text + ": give file or headlight";
        }
      }
    } else {
      return false;
    }
    return true;
  };
  // File managers name the file as a URI.
  batch::TToolArguments common = batch::ParseToolArguments(Argc, Argv, true, ownOption);
  static_cast<batch::TToolOptions&>(own) = std::move(common.Options);
  if (common.Problem.empty() && own.Camera && own.Fit) {
    common.Problem = "--camera views from the file's camera; --fit and --view choose a view of their own";
  }
  return TParse{std::move(own), std::move(common.Problem), common.Help};
}

// What DrawFrame made of a file.
enum class TFrame { Drawn, NotLoaded, NothingToDraw };

// The camera --camera names: by name first, else by index from 0; -1 when
// the file holds no such camera.
int FindCamera(const std::vector<v3ds::TCamera>& Cameras, const std::string& Wanted) {
  for (size_t i = 0; i < Cameras.size(); ++i) {
    if (Cameras[i].Name == Wanted) return static_cast<int>(i);
  }
  unsigned index = 0;
  const auto [end, error] = std::from_chars(Wanted.data(), Wanted.data() + Wanted.size(), index);
  if (error == std::errc() && end == Wanted.data() + Wanted.size() && !Wanted.empty() && index < Cameras.size()) {
    return static_cast<int>(index);
  }
  return -1;
}

// The camera names a file holds, for the message about one it lacks.
std::string CameraNames(const std::vector<v3ds::TCamera>& Cameras) {
  if (Cameras.empty()) return "it holds no camera";
  std::string names = "its cameras:";
  for (size_t i = 0; i < Cameras.size(); ++i) names += " " + std::to_string(i) + " \"" + Cameras[i].Name + "\"";
  return names;
}

// The picture read back: RGB, or RGBA when the background is not opaque;
// rows from the bottom up, as OpenGL gives them.
struct TPicture {
  int Channels = 3;
  std::vector<uint8_t> Pixels;
};

std::vector<uint8_t> ReadFrame(int Width, int Height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// A frame drawn once over black and once over white tells, per pixel, how
// much of the background shows through (the model's blending is linear in
// it): alpha = 1 - (white - black), and the colour over black is the model's
// colour times alpha. The result is that colour laid over Background.
std::vector<uint8_t> OverBackground(const std::vector<uint8_t>& OverBlack, const std::vector<uint8_t>& OverWhite,
                                    const uint8_t (&Background)[4]) {
  const size_t count = OverBlack.size() / 3;
  std::vector<uint8_t> rgba(count * 4);
  const double backAlpha = Background[3] / 255.0;
  for (size_t i = 0; i < count; ++i) {
    int through = 0;  // how much of the background shows, 0..255 (largest over the channels)
    for (int k = 0; k < 3; ++k) through = std::max(through, OverWhite[3 * i + k] - OverBlack[3 * i + k]);
    const double shows = through / 255.0;
    const double alpha = 1 - shows + shows * backAlpha;
    for (int k = 0; k < 3; ++k) {
      const double colour = OverBlack[3 * i + k] / 255.0 + shows * backAlpha * (Background[k] / 255.0);
      rgba[4 * i + k] = alpha > 0 ? static_cast<uint8_t>(std::clamp(colour / alpha, 0.0, 1.0) * 255 + 0.5) : 0;
    }
    rgba[4 * i + 3] = static_cast<uint8_t>(alpha * 255 + 0.5);
  }
  return rgba;
}

// The viewer's start-up and first frame: the fixed state, the model loaded
// with the context current, light 0 and lighting, then the view for the
// picture's size, a clear and the model. The model is freed on return, its
// texture names deleted while the context is still current. Library is the
// library's load of the same file for --authored (null without): the walk
// then takes its maps from the library's pictures, and its boxes, which the
// library's messages already told, are not shown again.
TFrame DrawFrame(const std::string& ModelName, const TOptions& Options, const v3ds::TScene* Library,
                 TPicture& Picture) {
  InitGL();
  std::optional<TLibraryTextures> pictures;
  std::optional<TScopedTextureHost> host;
  const TMessageBoxHandler quiet = [](const std::string&, const std::string&) {};
  const TMessageBoxHandler* boxes = nullptr;
  if (Library != nullptr) {
    pictures.emplace(*Library);
    host.emplace(*pictures);
    boxes = SetThreadMessageBoxHandler(&quiet);
  }
  T3DModel model;  // freed before its textures' host
  // The authored scene reads the file as its author made it; the viewer's
  // own drawing gets the viewer's own load.
  model.AuthoredLoad = Library != nullptr;
  const bool loaded = model.LoadFromFile(ModelName);
  if (Library != nullptr) SetThreadMessageBoxHandler(boxes);
  if (!loaded) return TFrame::NotLoaded;
  if (!HasDrawnFace(model)) return TFrame::NothingToDraw;
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  ResizeView(Options.Width, Options.Height);
  const float frame = static_cast<float>(Options.Frame);
  const std::vector<TAuthoredScene::TPlacement> placements =
      Options.HasFrame && Library != nullptr ? ScenePlacementsAt(*Library, frame)
                                             : std::vector<TAuthoredScene::TPlacement>{};
  // A posed model is framed, and seen by its cameras, where the pose puts it.
  const std::vector<TFramePlacement> posed = PlacementsForFraming(placements);
  if (Options.Fit) {
    const float azimuth = static_cast<float>(Options.Azimuth), elevation = static_cast<float>(Options.Elevation);
    ApplyOrbitView(Options.HasFrame ? FrameModel(model, posed, Options.Width, Options.Height, azimuth, elevation)
                                    : FrameModel(model, Options.Width, Options.Height, azimuth, elevation),
                   Options.Width, Options.Height);
  }
  if (Options.Camera && Library != nullptr) {
    const std::vector<v3ds::TCamera> cameras = v3ds::CamerasAt(*Library, frame);
    const int chosen = FindCamera(cameras, *Options.Camera);
    if (chosen >= 0) {
      ApplyCameraView(cameras[static_cast<size_t>(chosen)], ModelBounds(model, posed), Options.Width, Options.Height);
    }
  }
  bool fileLights = false;
  if (Options.FileLights && Library != nullptr) {
    const std::vector<v3ds::TLight> lights = v3ds::LightsAt(*Library, frame);
    if (std::any_of(lights.begin(), lights.end(), [](const v3ds::TLight& Light) { return !Light.Off; })) {
      fileLights = ApplyFileLights(lights, Library->HasAmbient, Library->Ambient) > 0;
    } else {
      std::fprintf(stderr, "render3ds: %s holds no light that is on: drawn with the headlight\n",
                   batch::PrintableName(ModelName).c_str());
    }
  }
  // The library's load made the scene's drawing arrays already.
  TAuthoredScene scene = Options.Authored && Library != nullptr ? SceneFromLibrary(model, *Library) : TAuthoredScene{};
  scene.DropRepeatedFaces();
  const auto drawOver = [&](float Red, float Green, float Blue) {
    if (Options.HasBackground) glClearColor(Red, Green, Blue, 0);
    ClearView();
    if (Options.HasFrame) {
      scene.Draw(placements);
    } else if (Options.Authored) {
      scene.Draw();
    } else {
      model.Draw();
    }
    glFinish();
    return ReadFrame(Options.Width, Options.Height);
  };
  const uint8_t* b = Options.Background;
  if (b[3] == 255) {
    Picture = {3, drawOver(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f)};
  } else {
    const std::vector<uint8_t> overBlack = drawOver(0, 0, 0);
    Picture = {4, OverBackground(overBlack, drawOver(1, 1, 1), Options.Background)};
  }
  // The context draws the next file of a batch.
  if (fileLights) ApplyHeadlight();
  return TFrame::Drawn;
}

// Renders File into Output; Context is made on first use and kept for the
// next file. False with Why when nothing was written.
// Usage is set when the file lacks the camera the options name.
bool RenderOne(const std::string& File, const std::string& Output, const TOptions& Options,
               std::unique_ptr<TOffscreenContext>& Context, std::string& Why, bool& Usage) {
  Usage = false;
  // The file the user named is opened wherever a link to it leads; its maps
  // are looked for beside the file itself.
  std::error_code noLink;
  const fs::path real = fs::canonical(File, noLink);
  const fs::path path = noLink ? fs::path(File) : real;
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  TMapSearchFileSystem search({.ModelFolder = folder, .MapFolders = Options.Maps, .Confine = !Options.AllowAnyPath});
  TScopedFileSystem installed(search);
  const std::string modelName = path.filename().string();
  TFile model = modelName.empty() ? TFile() : TFile::Open(modelName);
  if (!model.IsOpen()) {
    Why = "cannot open " + File;
    return false;
  }
  Why = batch::TooLargeFor3ds(File, model.Size());
  model.Close();
  if (!Why.empty()) return false;
  if (!Context) {
    std::string error;
    Context = TOffscreenContext::Create(Options.Width, Options.Height, error);
    if (!Context) {
      Why = "no offscreen OpenGL context: " + error;
      return false;
    }
  }
  // The authored scene's maps and messages come from the library's load.
  v3ds::TScene library;
  if (Options.Authored) {
    v3ds::TOptions load;
    load.MapFolders = Options.Maps;
    load.Confine = !Options.AllowAnyPath;
    const v3ds::TResult result = v3ds::LoadFile(path.string(), load, library);
    if (result == v3ds::TResult::Not3ds) {
      Why = File + " is not a 3DS file (it does not start with a main chunk)";
      return false;
    }
    if (result != v3ds::TResult::Success) {
      Why = File + ": " + v3ds::ResultText(result);
      return false;
    }
    if (Options.Camera && FindCamera(library.Cameras, *Options.Camera) < 0) {
      Why = "--camera " + *Options.Camera + ": " + File + " has no such camera (" + CameraNames(library.Cameras) + ")";
      Usage = true;
      return false;
    }
    for (const v3ds::TMessage& message : library.Messages) ShowMessageBox(message.Text, message.Caption);
  }
  TPicture picture;
  switch (DrawFrame(modelName, Options, Options.Authored ? &library : nullptr, picture)) {
    case TFrame::NotLoaded:
      Why = File + " is not a 3DS file (it does not start with a main chunk)";
      return false;
    case TFrame::NothingToDraw:
      Why = File + " holds nothing to draw (no object with a face that can be drawn)";
      return false;
    case TFrame::Drawn:
      break;
  }
  std::string error;
  if (!WritePngFromBottomUp(Output, Options.Width, Options.Height, picture.Channels, picture.Pixels.data(), error)) {
    Why = "cannot write " + Output + ": " + error;
    return false;
  }
  return true;
}

int UsageError(const std::string& Problem) { return batch::UsageError("render3ds", Problem, kUsage); }

}  // namespace

int main(int argc, char** argv) {
  const TParse parse = ParseArguments(argc, argv);
  if (const auto status = batch::HelpOrUsageError("render3ds", parse.Help, parse.Problem, kUsage)) return *status;
  const TOptions& options = parse.Options;
  SetFloatingPointEnvironment();
  batch::IgnoreFileSizeSignal();

  std::error_code ignored;
  const bool oneFile = options.Inputs.size() == 1 && !fs::is_directory(options.Inputs[0], ignored);
  if (oneFile) batch::UseHugePagesForLargeInput(argv, options.Inputs[0]);
  // Mesa's context, its first draw and the picture are mostly fresh memory
  // touched once: on huge pages a fresh run of the sample took about a fifth
  // less CPU time, the picture the same.
  batch::HeapOnHugePages(size_t{32} << 20);
  const bool outputIsFolder = fs::is_directory(options.Output, ignored);

  // One file to one picture, as the viewer would draw it.
  if (oneFile && !outputIsFolder) {
    // Names inside a file may hold control characters: shown escaped.
    SetMessageBoxHandler([](const std::string& Text, const std::string& Caption) {
      MessageBoxToStandardError(batch::PrintableName(Text), batch::PrintableName(Caption));
    });
    std::unique_ptr<TOffscreenContext> context;
    std::string why;
    bool usage = false;
    const bool written = RenderOne(options.Inputs[0], options.Output, options, context, why, usage);
    context.reset();
    if (!written) std::fprintf(stderr, "render3ds: %s\n", batch::PrintableName(why).c_str());
    return written ? 0 : usage ? 2 : 1;
  }

  // Many files, one picture each in the output folder.
  if (batch::EndsWithIgnoringCase(options.Output, ".png") && !outputIsFolder) {
    return UsageError("-o " + options.Output + " names a picture; several files need a folder");
  }
  std::unique_ptr<TOffscreenContext> context;
  const batch::TFolderBatch folderBatch{"render3ds", ".png", true};
  return batch::RunFolderBatch(folderBatch, options, [&](const std::string& Input, const std::string& Output) {
    // What the load would show, told with the file it belongs to.
    SetMessageBoxHandler([&](const std::string& Text, const std::string& Caption) {
      std::fprintf(stderr, "render3ds: %s: %s: %s\n", batch::PrintableName(Input).c_str(), Caption.c_str(),
                   batch::PrintableName(Text).c_str());
    });
    std::string why;
    bool usage = false;
    const bool written = RenderOne(Input, Output, options, context, why, usage);
    return batch::TResult{written, why};
  });
}
