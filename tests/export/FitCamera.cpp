// fitcamera FILE WIDTH HEIGHT: prints, as JSON, the camera render3ds --fit
// uses for FILE in a picture of WIDTH x HEIGHT (gluPerspective's and
// gluLookAt's arguments), for the browser to take the same view.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Framing.h"
#include "ImageCapture.h"
#include "MapSearch.h"
#include "MessageBox.h"
#include "Unit3DS.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fitcamera FILE WIDTH HEIGHT\n");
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
  const TOrbitView view = FrameModel(model, width, height);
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
