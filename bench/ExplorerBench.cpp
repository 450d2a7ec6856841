// The explorer's figures, one run, ratios measured in five turns:
// - frames per second while orbiting the 30 x 65535 model, the authored
//   scene against T3DModel::Draw, in an offscreen context of the viewer's
//   window size;
// - thumbnails per second over 100 copies of the sample model, render3ds
//   --jobs 2 against --jobs 1.
// usage: bench_explorer INPUTS_FOLDER SAMPLE_FOLDER RENDER3DS
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "LoadAverage.h"
#include "Framing.h"
#include "OffscreenGl.h"
#include "UglContext.h"
#include "Unit3DS.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 870, kHeight = 612;

double Seconds(Clock::time_point Since) { return std::chrono::duration<double>(Clock::now() - Since).count(); }

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

// Frames per second over Frames frames, turning 3 degrees a frame.
template <typename Draw>
double OrbitFps(TOrbitView& View, int Frames, Draw&& DrawModel) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < Frames; ++i) {
    View.Orbit(3, 0);
    ApplyOrbitView(View, kWidth, kHeight);
    ClearView();
    DrawModel();
    glFinish();
  }
  return Frames / Seconds(start);
}

int Orbiting(const std::string& Inputs) {
  TOffscreenGl context(kWidth, kHeight);
  if (!context.Ok()) {
    std::fprintf(stderr, "bench_explorer: %s\n", context.Error().c_str());
    return 1;
  }
  InitGL();
  T3DModel model;
  if (!model.LoadFromFile(bench::ModelPath(Inputs, 30))) {
    std::fprintf(stderr, "bench_explorer: cannot load %s\n", bench::ModelPath(Inputs, 30).c_str());
    return 1;
  }
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  TOrbitView view = FrameSphere(ModelBounds(model), kWidth, kHeight);
  std::vector<double> authored, fixedDrawing, ratios;
  for (int turn = 0; turn < 5; ++turn) {
    const double a = OrbitFps(view, 4, [&] { scene.Draw(); });
    const double d = OrbitFps(view, 4, [&] { model.Draw(); });
    authored.push_back(a);
    fixedDrawing.push_back(d);
    ratios.push_back(a / d);
  }
  std::printf("| orbiting model30.3ds, frames per second | authored scene %.2f | T3DModel::Draw %.2f | %.2fx |\n",
              Median(authored), Median(fixedDrawing), Median(ratios));
  return 0;
}

int Thumbnails(const std::string& Sample, const std::string& Render3ds) {
  const fs::path folder = fs::temp_directory_path() / "bench-thumbnails";
  fs::remove_all(folder);
  fs::create_directories(folder / "in");
  // The sample's maps beside the copies.
  for (const auto& entry : fs::recursive_directory_iterator(Sample)) {
    const fs::path relative = fs::relative(entry.path(), Sample);
    if (entry.is_directory()) fs::create_directories(folder / "in" / relative);
    if (entry.is_regular_file() && entry.path().extension() != ".3ds") {
      fs::copy_file(entry.path(), folder / "in" / relative, fs::copy_options::overwrite_existing);
    }
  }
  for (int i = 0; i < 100; ++i) {
    fs::copy_file(fs::path(Sample) / "corvane.3ds", folder / "in" / ("copy" + std::to_string(i) + ".3ds"));
  }
  const auto run = [&](int Jobs) {
    fs::remove_all(folder / "out");
    const std::string command = "'" + Render3ds + "' '" + (folder / "in").string() + "' -o '" +
                                (folder / "out").string() + "' --fit --size 256x256 --jobs " +
                                std::to_string(Jobs) + " 2>/dev/null";
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(start);
    if (status != 0) std::fprintf(stderr, "bench_explorer: render3ds --jobs %d failed\n", Jobs);
    return 100 / seconds;
  };
  std::vector<double> one, two, ratios;
  for (int turn = 0; turn < 5; ++turn) {
    const double a = run(2);
    const double b = run(1);
    two.push_back(a);
    one.push_back(b);
    ratios.push_back(a / b);
  }
  fs::remove_all(folder);
  std::printf("| thumbnails of 100 sample copies, per second | --jobs 2 %.1f | --jobs 1 %.1f | %.2fx |\n", Median(two),
              Median(one), Median(ratios));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_explorer INPUTS_FOLDER SAMPLE_FOLDER RENDER3DS\n");
    return 2;
  }
  if (!bench::MakeInputs(argv[1])) return 1;
  std::printf("Five turns each, medians; before: %s\n", bench::LoadAverageText().c_str());
  const int orbit = Orbiting(argv[1]);
  const int thumbnails = Thumbnails(argv[2], argv[3]);
  std::printf("After: %s\n", bench::LoadAverageText().c_str());
  return orbit != 0 || thumbnails != 0 ? 1 : 0;
}
