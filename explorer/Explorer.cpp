// The explorer's window, view, keys and mouse.
#include "Explorer.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "AuthoredScene.h"
#include "FileView.h"
#include "LibraryScene.h"
#include "LibraryTextures.h"
#include "MapSearch.h"
#include "MessageBox.h"
#include "PngFile.h"
#include "UglContext.h"
#include "TextureHost.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

namespace fs = std::filesystem;

// The fixed viewer's window: its caption, place and size.
const char kCaption[] = "3DS Model Class. By Veltrani.";
// Window place and size in screen pixels, handed to CreateWindowWithPixelFormat.
constexpr int kLeft = 222, kTop = 168, kWidth = 870, kHeight = 612;
// A drag of 100 pixels turns the orbit by 40 degrees.
constexpr float kDegreesPerPixel = 0.4f;
// Run's wait while playing comes from this too: 1000 / 30 is 33 ms.
constexpr double kFramesPerSecond = 30.0;  // playing speed, 3D Studio's own
const char kVersion[] = "viewer3ds 0.1";

std::atomic<bool> Opening{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// Marks the span of an Open.
struct TOpening {
  TOpening() { Opening.store(true); }
  // The destructor clears the flag however Open ends, so ExplorerIsOpening is true only during an
  // Open.
  ~TOpening() { Opening.store(false); }
};

}  // namespace

bool ExplorerIsOpening() { return Opening.load(); }

// UseAuthored starts true unless Design is asked for; the a key flips it later.
TExplorer::TExplorer(TExplorerOptions AOptions) : Options(std::move(AOptions)), UseAuthored(!Options.Design) {}

TExplorer::~TExplorer() {
  // Texture names go while the context is still current.
  Close();
  // The map search that Search owns is detached before that member is destroyed with the object.
  SetFileSystem(nullptr);
  // The context goes before the window it was made for.
  if (Context) DestroyContext();
  if (FWindow != nullptr) SDL_DestroyWindow(FWindow);
}

// Started runs after SDL's video starts but before the window exists; on failure Context stays
// null, so Render draws nothing.
bool TExplorer::Start(void (*Started)()) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  if (Started != nullptr) Started();
  FWindow = CreateWindowWithPixelFormat(kCaption, kLeft, kTop, kWidth, kHeight, SDL_WINDOW_RESIZABLE);
  if (FWindow == nullptr) {
    std::fprintf(stderr, "Cannot create the window \"%s\": %s\n", kCaption, SDL_GetError());
    return false;
  }
  Context = CreateContext(FWindow);
  // Dropped files then reach HandleEvent, which opens them.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  return true;
}

std::string TExplorer::Caption() const {
  // Only the file name is shown, e.g. "... - box.3ds"; while playing the frame is the floor of
  // FrameNow.
  std::string caption = File.empty() ? std::string(kCaption) : std::string(kCaption) + " - " + fs::path(File).filename().string();
  if (Play) caption += " - frame " + std::to_string(static_cast<long long>(std::floor(FrameNow)));
  return caption;
}

// Animation needs all four: keyframer data, a built scene, the authored drawing chosen, and a
// library.
bool TExplorer::Animated() const { return Library && Library->HasKeyframer && Scene && UseAuthored; }

void TExplorer::AdvanceFrame() {
  if (!Play || !Library) return;
  const double first = Library->FirstFrame, span = static_cast<double>(Library->LastFrame) - first;
  const double elapsed = static_cast<double>(SDL_GetTicks64() - PlayStartTicks) / 1000.0;
  // Counted from the frame play began at, 30 frames a second, wrapped into [first, last): first 0,
  // last 100, start 90, 0.5 s later reached is 105 and FrameNow is 5. A span of 0 or less holds
  // the first frame.
  const double reached = PlayStartFrame - first + elapsed * kFramesPerSecond;
  FrameNow = span > 0 ? first + std::fmod(reached, span) : first;
}

void TExplorer::StepFrame(int Delta) {
  if (!Library) return;
  if (Play) TogglePlay();
  const double first = Library->FirstFrame, last = Library->LastFrame;
  // Steps whole frames from floor(FrameNow): past last wraps to first, below first to last.
  double next = std::floor(FrameNow) + Delta;
  if (next > last) next = first;
  if (next < first) next = last;
  FrameNow = next;
}

void TExplorer::TogglePlay() {
  // Advancing first pins FrameNow where play is now, so it stops or resumes there; the new tick
  // and frame restart the clock AdvanceFrame counts from.
  AdvanceFrame();
  // Play turns on only when the file has keyframer data.
  Play = !Play && Library && Library->HasKeyframer;
  PlayStartTicks = SDL_GetTicks64();
  PlayStartFrame = FrameNow;
}

int TExplorer::ViewWidth() const {
  int w = 0, h = 0;
  // The drawable size in pixels, which SDL may report larger than the window's size; 0 without a
  // window.
  if (FWindow != nullptr) SDL_GL_GetDrawableSize(FWindow, &w, &h);
  return w;
}

int TExplorer::ViewHeight() const {
  int w = 0, h = 0;
  if (FWindow != nullptr) SDL_GL_GetDrawableSize(FWindow, &w, &h);
  return h;
}

void TExplorer::Close() {
  // Scene and Pictures are dropped before Library, from which Pictures was built.
  Scene.reset();
  if (Pictures) {
    // The model hands its texture names back to the host that made them.
    const TScopedTextureHost host(*Pictures);
    FModel.reset();
  }
  FModel.reset();
  Pictures.reset();
  Library.reset();
}

bool TExplorer::Open(const std::string& AFile) {
  const TOpening opening;
  // The old model and its textures go first, with the context current.
  Close();
  File = AFile;
  Play = false;
  FrameNow = 0;
  CameraIndex = -1;
  const fs::path path(AFile);
  // A bare file name has no parent, so the current folder stands as the model's folder.
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  // A person chose this file: its maps are opened wherever it names them.
  auto search = std::make_unique<TMapSearchFileSystem>(
      TMapSearchOptions{.ModelFolder = folder, .MapFolders = Options.Maps, .Confine = false});
  // Installed before any file access below; TFile::Open and LoadFromFile are then given only the
  // file name.
  SetFileSystem(search.get());
  Search = std::move(search);

  FModel = std::make_unique<T3DModel>();
  FModel->AuthoredLoad = true;
  const std::string name = path.filename().string();
  std::error_code error;
  bool loaded = false;
  // An empty name (a path ending in a slash) or a folder is refused before anything is read.
  if (name.empty() || fs::is_directory(path, error)) {
    ShowMessageBox("Cannot open \"" + AFile + "\": it is a folder, not a file.", kCaption);
  } else if (!TFile::Open(name).IsOpen()) {
    ShowMessageBox("Cannot open \"" + AFile + "\": no such file, or it cannot be read.", kCaption);
  } else {
    // The library finds and decodes the maps and tells what went wrong; the
    // loader's walk, whose boxes would tell it again, draws with its pictures.
    Library = std::make_unique<v3ds::TScene>();
    v3ds::TOptions load;
    load.MapFolders = Options.Maps;
    load.Confine = false;
    const v3ds::TResult result = v3ds::LoadFile(AFile, load, *Library);
    FrameNow = Library->FirstFrame;
    Pictures = std::make_unique<TLibraryTextures>(*Library);
    if (result == v3ds::TResult::Success) {
      for (const v3ds::TMessage& message : Library->Messages) ShowMessageBox(message.Text, message.Caption);
      // While the host lives the loader's textures come from Pictures; the quiet handler swallows
      // the loader's boxes, and the earlier handler is put back right after.
      const TScopedTextureHost host(*Pictures);
      const TMessageBoxHandler quiet = [](const std::string&, const std::string&) {};
      const TMessageBoxHandler* boxes = SetThreadMessageBoxHandler(&quiet);
      loaded = FModel->LoadFromFile(name);
      SetThreadMessageBoxHandler(boxes);
    }
    // Library failures other than Not3ds show the library's last message; otherwise a failed model
    // load gets the generic line, so each failure shows one box.
    if (result != v3ds::TResult::Success && result != v3ds::TResult::Not3ds && !Library->Messages.empty()) {
      ShowMessageBox(Library->Messages.back().Text, kCaption);
    } else if (!loaded) {
      ShowMessageBox("Cannot open \"" + AFile + "\": it is not a 3DS file.", kCaption);
    }
  }
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  // SceneTextures remembers which materials had a texture, so SetTextures can turn them off and
  // back; it stays empty when nothing loaded.
  SceneTextures.clear();
  if (loaded) {
    // The library's load made the scene's drawing arrays already.
    Scene = std::make_unique<TAuthoredScene>(SceneFromLibrary(*FModel, *Library));
    Scene->DropRepeatedFaces();
    for (const TSceneMaterial& material : Scene->Materials) SceneTextures.push_back(material.HasTexture);
  }
  // FModel exists even when loading failed, so the current toggles and render mode are always put
  // on the new model.
  SetTextures(Textures);
  SetBoxes(Boxes);
  for (int32_t i = 0; i < FModel->ObjectCount(); ++i) FModel->Objects(i)->SetRenderMode(static_cast<uint8_t>(RenderMode));
  // An empty box here makes Frame keep the fixed camera.
  Bounds = ModelBounds(*FModel);
  Frame();
  if (FWindow != nullptr) SDL_SetWindowTitle(FWindow, Caption().c_str());
  return loaded;
}

void TExplorer::Frame() {
  // An empty model keeps the fixed camera: there is nothing to frame. The
  // framed view is the three-quarter one render3ds --fit takes.
  UseFixedCamera = Bounds.Empty;
  CameraIndex = -1;
  if (FModel && Animated()) {
    // An animated scene is framed at its pose at FrameNow, not at its meshes as stored.
    const std::vector<TAuthoredScene::TPlacement> placements = ScenePlacementsAt(*Library, static_cast<float>(FrameNow));
    Orbit = FrameModel(*FModel, PlacementsForFraming(placements), ViewWidth(), ViewHeight());
  } else {
    Orbit = FModel ? FrameModel(*FModel, ViewWidth(), ViewHeight()) : FrameSphere(Bounds, ViewWidth(), ViewHeight());
  }
  Dirty = true;
}

void TExplorer::ApplyView() {
  const float frame = static_cast<float>(FrameNow);
  const std::vector<v3ds::TCamera> cameras =
      CameraIndex >= 0 && Library ? v3ds::CamerasAt(*Library, frame) : std::vector<v3ds::TCamera>{};
  if (CameraIndex >= 0 && static_cast<size_t>(CameraIndex) < cameras.size() && FModel) {
    const std::vector<TAuthoredScene::TPlacement> placements = ScenePlacementsAt(*Library, frame);
    glViewport(0, 0, ViewWidth(), ViewHeight());
    ApplyCameraView(cameras[static_cast<size_t>(CameraIndex)], ModelBounds(*FModel, PlacementsForFraming(placements)),
                    ViewWidth(), ViewHeight());
  } else if (UseFixedCamera) {
    ResizeView(ViewWidth(), ViewHeight());
  } else {
    ApplyOrbitView(Orbit, ViewWidth(), ViewHeight());
  }
}

void TExplorer::SetTextures(bool On) {
  Textures = On;
  if (FModel) {
    for (int32_t i = 0; i < FModel->ObjectCount(); ++i) {
      // The loader's drawing reads DisableTexture; the scene's HasTexture turns on only where the
      // material had a texture at load, bounded by both sizes.
      if (FModel->Objects(i)->Material) FModel->Objects(i)->Material->DisableTexture = !On;
    }
  }
  if (Scene) {
    for (size_t i = 0; i < Scene->Materials.size() && i < SceneTextures.size(); ++i) {
      Scene->Materials[i].HasTexture = On && SceneTextures[i];
    }
  }
  Dirty = true;
}

void TExplorer::SetBoxes(bool On) {
  Boxes = On;
  if (FModel) {
    for (int32_t i = 0; i < FModel->ObjectCount(); ++i) FModel->Objects(i)->ShowBoundingBox = On;
  }
  Dirty = true;
}

void TExplorer::DrawModel() {
  if (!FModel) return;
  // Without a scene, or with the authored drawing off, the model draws itself in its own render
  // mode.
  if (!UseAuthored || !Scene) {
    FModel->Draw();
    return;
  }
  // The authored scene draws triangles; lines and points are the polygon
  // mode.
  static const GLenum kPolygonModes[] = {GL_FILL, GL_LINE, GL_POINT};
  // RenderMode 0, 1, 2 picks fill, lines, points; fill is restored after the draw so later drawing
  // starts filled.
  glPolygonMode(GL_FRONT_AND_BACK, kPolygonModes[RenderMode % 3]);
  if (Animated()) {
    Scene->Draw(ScenePlacementsAt(*Library, static_cast<float>(FrameNow)));
  } else {
    Scene->Draw();
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (Boxes) {
    for (int32_t i = 0; i < FModel->ObjectCount(); ++i) FModel->Objects(i)->DrawBoundingBox();
  }
}

void TExplorer::Render(bool Present) {
  // Dirty is cleared first; the title is set only when the caption changed, e.g. a new frame
  // number while playing.
  Dirty = false;
  if (!Context) return;
  AdvanceFrame();
  if (FWindow != nullptr && Caption() != Title) {
    Title = Caption();
    SDL_SetWindowTitle(FWindow, Title.c_str());
  }
  ApplyView();
  // Lights stand where the view puts them: placed after it, every frame.
  if (UseFileLights && Library) {
    const std::vector<v3ds::TLight> lights = v3ds::LightsAt(*Library, static_cast<float>(FrameNow));
    // A file with no usable lights (0 applied) falls back to the headlight; FileLightsApplied lets
    // turning file lights off restore the headlight once.
    if (ApplyFileLights(lights, Library->HasAmbient, Library->Ambient) == 0) ApplyHeadlight();
    FileLightsApplied = true;
  } else if (FileLightsApplied) {
    ApplyHeadlight();
    FileLightsApplied = false;
  }
  ClearView();
  DrawModel();
  // Drawing is finished before a swap or before ReadFrame reads the back buffer.
  glFinish();
  if (Present) SwapView();
}

std::vector<uint8_t> TExplorer::ReadFrame() const {
  const int w = ViewWidth(), h = ViewHeight();
  std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 3);
  if (pixels.empty()) return pixels;
  // Three bytes a pixel, rows from the bottom; alignment 1 keeps rows packed when the width in
  // bytes is not a multiple of 4, e.g. 870 pixels give 2610 bytes a row.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::string TExplorer::SavePicture() {
  // Beside the model, named after it, never over an existing file.
  const fs::path model = File.empty() ? fs::path("viewer3ds") : fs::path(File);
  const fs::path folder = model.has_parent_path() ? model.parent_path() : fs::path(".");
  std::string name;
  std::error_code error;
  // Tries box.png, box-2.png, box-3.png and so on; if all are taken, name stays empty and the save
  // is reported failed.
  for (int n = 1; n < 100000; ++n) {
    const fs::path candidate = folder / (model.stem().string() + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
    if (!fs::exists(candidate, error)) {
      name = candidate.string();
      break;
    }
  }
  // Drawn without presenting, so ReadFrame reads this frame from the back buffer.
  Render(false);
  const std::vector<uint8_t> pixels = ReadFrame();
  std::string why;
  if (name.empty() || !WritePngFromBottomUp(name, ViewWidth(), ViewHeight(), pixels.data(), why)) {
    ShowMessageBox("Cannot save the picture" + (name.empty() ? std::string() : " \"" + name + "\"") + ": " + why,
                   kCaption);
    Dirty = true;
    return {};
  }
  // Flushed so a program reading stdout gets the name at once.
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  Dirty = true;
  return name;
}

void TExplorer::Key(SDL_Keycode Code) {
  switch (Code) {
    case SDLK_f:
      Frame();
      break;
    case SDLK_HOME:
      UseFixedCamera = true;
      CameraIndex = -1;
      break;
    case SDLK_SPACE:
      TogglePlay();
      break;
    case SDLK_RIGHT:
      StepFrame(1);
      break;
    case SDLK_LEFT:
      StepFrame(-1);
      break;
    case SDLK_c: {
      const int count = Library ? static_cast<int>(Library->Cameras.size()) : 0;
      // Cycles -1, 0, ..., count - 1, then back to -1; with no cameras it stays -1.
      CameraIndex = CameraIndex + 1 < count ? CameraIndex + 1 : -1;
      break;
    }
    case SDLK_l:
      UseFileLights = !UseFileLights;
      break;
    case SDLK_a:
      UseAuthored = !UseAuthored;
      break;
    case SDLK_b:
      SetBoxes(!Boxes);
      break;
    case SDLK_w:
      // The mode reaches both paths: objects take it here, DrawModel turns it into a polygon mode.
      RenderMode = (RenderMode + 1) % 3;
      if (FModel) {
        for (int32_t i = 0; i < FModel->ObjectCount(); ++i) {
          FModel->Objects(i)->SetRenderMode(static_cast<uint8_t>(RenderMode));
        }
      }
      break;
    case SDLK_t:
      SetTextures(!Textures);
      break;
    case SDLK_p:
      SavePicture();
      break;
    default:
      // Other keys leave Dirty as it is, so they cause no redraw.
      return;
  }
  Dirty = true;
}

bool TExplorer::HandleEvent(const SDL_Event& Event) {
  // Turning leaves the fixed camera from the framed view.
  const auto leaveFixedCamera = [this] {
    CameraIndex = -1;
    if (UseFixedCamera && !Bounds.Empty) {
      UseFixedCamera = false;
      Dirty = true;
    }
  };
  switch (Event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      Dirty = true;
      break;
    case SDL_KEYDOWN:
      if (Event.key.keysym.sym == SDLK_ESCAPE) return false;
      Key(Event.key.keysym.sym);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The first button pressed drives the drag until that same button is released.
      if (DragButton == 0) DragButton = Event.button.button;
      break;
    case SDL_MOUSEBUTTONUP:
      if (Event.button.button == DragButton) DragButton = 0;
      break;
    case SDL_MOUSEMOTION:
      if (DragButton == 0 || (Event.motion.xrel == 0 && Event.motion.yrel == 0)) break;
      leaveFixedCamera();
      if (UseFixedCamera) break;
      if (DragButton == SDL_BUTTON_LEFT) {
        Orbit.Orbit(-Event.motion.xrel * kDegreesPerPixel, Event.motion.yrel * kDegreesPerPixel);
      } else {
        const float height = static_cast<float>(std::max(ViewHeight(), 1));
        // Any button but the left pans, by the motion divided by the view height (at least 1).
        Orbit.Pan(-Event.motion.xrel / height, Event.motion.yrel / height);
      }
      Dirty = true;
      break;
    case SDL_MOUSEWHEEL: {
      leaveFixedCamera();
      if (UseFixedCamera) break;
      // A flipped wheel reports y reversed; negating it keeps one turn direction meaning the same
      // zoom.
      const int steps = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y;
      Orbit.Zoom(static_cast<float>(steps));
      Dirty = true;
      break;
    }
    case SDL_DROPTEXT:
      // Text drops are ignored, but SDL's string must still be freed.
      SDL_free(Event.drop.file);
      break;
    case SDL_DROPFILE:
      if (Event.drop.file != nullptr) {
        // Copied before SDL's string is freed, since Open uses it afterwards.
        const std::string dropped = Event.drop.file;
        SDL_free(Event.drop.file);
        Open(dropped);
      }
      break;
    default:
      break;
  }
  return true;
}

int TExplorer::Run() {
  SDL_Event event;
  for (;;) {
    // While playing every pass renders a frame; otherwise only after something set Dirty.
    if (Dirty || Play) Render();
    // While playing, the next frame is due in a thirtieth of a second.
    if (Play) {
      // A timeout returns 0 and loops round to render the next frame; without play a 0 from
      // SDL_WaitEvent means the display is gone.
      if (SDL_WaitEventTimeout(&event, 1000 / static_cast<int>(kFramesPerSecond)) == 0) continue;
    } else if (SDL_WaitEvent(&event) == 0) {
      std::fprintf(stderr, "viewer3ds: the display is gone: %s\n", SDL_GetError());
      return 1;
    }
    if (!HandleEvent(event)) return 0;
    // Everything that waits is handled before the next frame.
    while (SDL_PollEvent(&event) != 0) {
      if (!HandleEvent(event)) return 0;
    }
  }
}

// Exit codes: 0 for help, version or a normal quit, 2 for bad arguments, 1 when no window could be
// made or the display goes.
int RunExplorer(int Argc, char** Argv, void (*Started)()) {
  const TExplorerOptions options = ParseExplorerArguments(std::vector<std::string>(Argv + 1, Argv + Argc));
  if (options.Help) {
    std::fputs(kExplorerUsage, stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (!options.Problem.empty()) {
    std::fprintf(stderr, "viewer3ds: %s\n%s", options.Problem.c_str(), kExplorerUsage);
    return 2;
  }
  TExplorer explorer(options);
  if (!explorer.Start(Started)) return 1;
  // The result is not checked: the window stays open to take a dropped file.
  explorer.Open(options.File);
  return explorer.Run();
}
