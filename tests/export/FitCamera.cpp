// fitcamera FILE WIDTH HEIGHT [FRAME]: prints, as JSON, the camera
// render3ds --fit (with --frame FRAME: the posed model's) uses for FILE in a
// picture of WIDTH x HEIGHT (gluPerspective's and gluLookAt's arguments),
// for the browser to take the same view.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Framing.h"
#include "ImageCapture.h"
#include "MapSearch.h"
#include "MessageBox.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: fitcamera FILE WIDTH HEIGHT [FRAME]\n");
    return 2;
  }
  SetMessageBoxHandler([](const std::string&, const std::string&) {});
  const std::filesystem::path path(argv[1]);
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  TMapSearchOptions where;
  where.ModelFolder = path.parent_path().empty() ? "." : path.parent_path().string();
  TMapSearchFileSystem search(where);
  TScopedFileSystem installed(search);
  TImageCapture pictures;  // no OpenGL needed for the maps
  T3DModel model;
  model.AuthoredLoad = true;  // as render3ds --authored loads it
  if (!model.LoadFromFile(path.filename().string())) return 1;
  TOrbitView view = FrameModel(model, width, height);
  if (argc == 5) {
    // Where the library's pose puts the objects at the frame, as render3ds
    // draws and frames them.
    v3ds::TScene library;
    if (v3ds::LoadFile(path.string(), v3ds::TOptions{}, library) != v3ds::TResult::Success) return 1;
    const std::vector<v3ds::TPlacement> placed = v3ds::PlacementsAt(library, static_cast<float>(std::atof(argv[4])));
    std::vector<TFramePlacement> posed;
    for (const v3ds::TPlacement& at : placed) {
      if (at.Object >= 0) posed.push_back({static_cast<size_t>(at.Object), at.Matrix});
    }
    view = FrameModel(model, posed, width, height);
  }
  const TVec3f eye = view.Eye();
  std::printf(
      "{\"width\": %d, \"height\": %d, \"fovy\": %.9g, \"near\": %.9g, \"far\": %.9g, \"eye\": [%.9g, %.9g, %.9g], "
      "\"center\": [%.9g, %.9g, %.9g], \"up\": [0, 1, 0]}\n",
      width, height, static_cast<double>(kFieldOfView), static_cast<double>(view.NearPlane()),
      static_cast<double>(view.FarPlane()), static_cast<double>(eye.X), static_cast<double>(eye.Y),
      static_cast<double>(eye.Z), static_cast<double>(view.Centre.X), static_cast<double>(view.Centre.Y),
      static_cast<double>(view.Centre.Z));
  return 0;
}
