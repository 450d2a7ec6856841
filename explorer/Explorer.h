// The explorer: the viewer for a file the user names. One window, the model
// framed on opening, turned with the mouse, keys for the view and the
// drawing, a .3ds file dropped on the window opened in its place. It redraws
// only when something changed and waits for events otherwise.
//
// The fixed viewer's pieces are used as they are: the same pixel format and
// context (UglContext), the same loading (T3DModel::LoadFromFile, message
// boxes shown), light 0 and lighting switched on after the load, and Home
// gives the fixed camera exactly (ResizeView).
//
// A file with a keyframer is drawn posed at the current frame (its first at
// opening): Space plays and pauses at 30 frames a second, looping over the
// file's frame range, Left and Right step one frame, C goes through the
// file's cameras and back to the framed view, L switches between the file's
// lights (with its ambient colour) and the headlight.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExplorerOptions.h"
#include "Framing.h"

class T3DModel;
class TAuthoredScene;
class TLibraryTextures;
class TMapSearchFileSystem;
namespace v3ds {
struct TScene;
}

class TExplorer {
 public:
  explicit TExplorer(TExplorerOptions Options);
  ~TExplorer();
  TExplorer(const TExplorer&) = delete;
  TExplorer& operator=(const TExplorer&) = delete;

  // Makes the window and its context; false (after a line on standard
  // error) when there is no display or no window. Started, when given, runs
  // as soon as SDL is up, before the window is made.
  bool Start(void (*Started)() = nullptr);
  // Opens File in place of the current model. A file that cannot be opened
  // leaves an empty model (a black picture) and one message box.
  bool Open(const std::string& File);
  // Handles one event; false once the window is to close.
  bool HandleEvent(const SDL_Event& Event);
  // Draws the frame for the current state; Present swaps it onto the screen.
  void Render(bool Present = true);
  // The frame just rendered, bottom row first, 3 bytes a pixel.
  std::vector<uint8_t> ReadFrame() const;
  // Writes the current frame beside the model; the name, or empty on failure.
  std::string SavePicture();
  // The loop: events until the window closes, drawing only when needed.
  int Run();

  SDL_Window* Window() const { return FWindow; }
  std::string Caption() const;
  int ViewWidth() const;
  int ViewHeight() const;
  bool Authored() const { return UseAuthored; }
  bool FixedCamera() const { return UseFixedCamera; }
  const TOrbitView& View() const { return Orbit; }
  T3DModel* Model() const { return FModel.get(); }
  double CurrentFrame() const { return FrameNow; }
  bool Playing() const { return Play; }
  int Camera() const { return CameraIndex; }  // -1: the framed or fixed view
  bool FileLights() const { return UseFileLights; }

 private:
  void Frame();
  void ApplyView();
  void DrawModel();
  void SetTextures(bool On);
  void SetBoxes(bool On);
  void Key(SDL_Keycode Code);
  bool Animated() const;
  // The frame the clock has reached while playing, looped over the range.
  void AdvanceFrame();
  void StepFrame(int Delta);
  void TogglePlay();
  // The model, its scene and its textures go, with the context current.
  void Close();

  TExplorerOptions Options;
  SDL_Window* FWindow = nullptr;
  bool Context = false;
  std::unique_ptr<TMapSearchFileSystem> Search;
  // The file as the headless library loaded it (its maps decoded, its
  // messages), and its pictures as the model's textures.
  std::unique_ptr<v3ds::TScene> Library;
  std::unique_ptr<TLibraryTextures> Pictures;
  std::unique_ptr<T3DModel> FModel;
  std::unique_ptr<TAuthoredScene> Scene;
  std::vector<bool> SceneTextures;  // which scene materials have a map loaded
  std::string File;
  TBoundingSphere Bounds;
  TOrbitView Orbit;
  bool UseFixedCamera = true;
  bool UseAuthored = true;
  bool Boxes = false;
  bool Textures = true;
  int RenderMode = 0;  // rmTriangles, rmLines, rmPoints
  int DragButton = 0;
  bool Dirty = true;
  double FrameNow = 0;
  bool Play = false;
  uint64_t PlayStartTicks = 0;  // SDL's milliseconds when playing started
  double PlayStartFrame = 0;
  int CameraIndex = -1;
  bool UseFileLights = false;
  bool FileLightsApplied = false;  // the headlight is to be put back
  std::string Title;               // what the window's title shows
};

// True while the explorer opens a model (reading it, its maps and its
// scene): nothing is lost by ending then, and the event loop that would take
// a request to end does not run until the model is in. Safe to call from a
// signal handler.
bool ExplorerIsOpening();

// The program entry for `viewer3ds ARGUMENTS...`. Started, when given, runs
// once SDL is up, before the window is made and the model loaded: the program's own handling
// of signals and of a lost display goes there.
int RunExplorer(int Argc, char** Argv, void (*Started)() = nullptr);
