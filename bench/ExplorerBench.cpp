// The explorer's figures, one run, ratios measured in five turns:
// - frames per second while orbiting the 30 x 65535 model, the authored
//   scene against T3DModel::Draw, in an offscreen context of the viewer's
//   window size;
// - frames per second while playing an animation of the same model (each of
//   its 30 objects moved and turned by its node over 100 frames), the pose
//   and placements worked out every frame as the explorer does, against
//   drawing the same frames still, their placements worked out beforehand;
// - thumbnails per second over 100 copies of the sample model, render3ds
//   --jobs 2 against --jobs 1.
// usage: bench_explorer INPUTS_FOLDER SAMPLE_FOLDER RENDER3DS
#include <GL/gl.h>
#include <sys/resource.h>  // Required for: getrusage()
#include <time.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "FileView.h"
#include "KeyframerFixtures.h"
#include "LoadAverage.h"
#include "Framing.h"
#include "OffscreenGl.h"
#include "UglContext.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 870, kHeight = 612;

double Seconds(Clock::time_point Since) { return std::chrono::duration<double>(Clock::now() - Since).count(); }

// The process's CPU time (Mesa's threads included), seconds.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

// The CPU time of the children waited for so far (render3ds runs), seconds.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Five turns of side A against side B, the first side alternating so that a
// change in the load falls on both. A side is called with the turn and the
// CPU seconds to set, and returns a rate (per second); the result holds the
// medians of each side's rates, of the turns' ratios A / B, and of the
// ratios per CPU second (B's CPU time over A's: both do the same work).
struct TTurns {
  double A = 0, B = 0, Ratio = 0, CpuRatio = 0;
};

template <typename TSideA, typename TSideB>
TTurns AlternatedTurns(TSideA&& SideA, TSideB&& SideB) {
  std::vector<double> a, b, ratios, cpuRatios;
  for (int turn = 0; turn < 5; ++turn) {
    double rateA = 0, rateB = 0, cpuA = 0, cpuB = 0;
    const auto runA = [&] { rateA = SideA(turn, cpuA); };
    const auto runB = [&] { rateB = SideB(turn, cpuB); };
    if (turn % 2 == 0) {
      runA();
      runB();
    } else {
      runB();
      runA();
    }
    a.push_back(rateA);
    b.push_back(rateB);
    ratios.push_back(rateA / rateB);
    cpuRatios.push_back(cpuB / cpuA);
  }
  return {Median(a), Median(b), Median(ratios), Median(cpuRatios)};
}

// Frames per second over Frames frames, turning 3 degrees a frame; Cpu gets
// the process's CPU time they took.
template <typename Draw>
double OrbitFps(TOrbitView& View, int Frames, double& Cpu, Draw&& DrawModel) {
  const Clock::time_point start = Clock::now();
  const double cpuStart = CpuSeconds();
  for (int i = 0; i < Frames; ++i) {
    View.Orbit(3, 0);
    ApplyOrbitView(View, kWidth, kHeight);
    ClearView();
    DrawModel();
    glFinish();
  }
  Cpu = CpuSeconds() - cpuStart;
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
  const TTurns turns = AlternatedTurns([&](int, double& Cpu) { return OrbitFps(view, 4, Cpu, [&] { scene.Draw(); }); },
                                       [&](int, double& Cpu) { return OrbitFps(view, 4, Cpu, [&] { model.Draw(); }); });
  std::printf("| orbiting model30.3ds, frames per second | authored scene %.2f | T3DModel::Draw %.2f | %.2fx (CPU %.2fx) |\n",
              turns.A, turns.B, turns.Ratio, turns.CpuRatio);
  return 0;
}

// The 30-object file with a keyframer: each object's node moves it along X
// and turns it about Z and back over frames 0 to 100.
std::vector<uint8_t> WithAnimation(const std::vector<uint8_t>& File) {
  using namespace kffixtures;
  Bytes keyframer = Cat({Chunk(0xB00A, Cat({U16(5), Str("MAXSCENE"), U32(100)})), Chunk(0xB008, Cat({U32(0), U32(100)}))});
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Part%02d", i + 1);
    const float x = static_cast<float>(i);
    Append(keyframer, ObjectNode(static_cast<uint16_t>(i), name, 0xFFFF,
                                 {Track(0xB020, 0, {{0, {x, 0, 0}}, {50, {x + 40, 0, 0}}, {100, {x, 0, 0}}}),
                                  Track(0xB021, 0, {{0, {0, 0, 0, 1}}, {50, {3.0f, 0, 0, 1}}, {100, {-3.0f, 0, 0, 1}}})}));
  }
  // The main chunk's contents, then the keyframer, under a new main chunk.
  Bytes main(File.begin() + 6, File.end());
  Append(main, Chunk(0xB000, keyframer));
  return Chunk(0x4D4D, main);
}

int Playing(const std::string& Inputs) {
  TOffscreenGl context(kWidth, kHeight);
  if (!context.Ok()) {
    std::fprintf(stderr, "bench_explorer: %s\n", context.Error().c_str());
    return 1;
  }
  InitGL();
  const std::string path = (fs::path(Inputs) / "model30-animated.3ds").string();
  {
    std::FILE* source = std::fopen(bench::ModelPath(Inputs, 30).c_str(), "rb");
    if (source == nullptr) return 1;
    std::vector<uint8_t> file;
    uint8_t buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, source)) > 0;) file.insert(file.end(), buffer, buffer + n);
    std::fclose(source);
    const std::vector<uint8_t> animated = WithAnimation(file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    std::fwrite(animated.data(), 1, animated.size(), out);
    std::fclose(out);
  }
  v3ds::TScene library;
  T3DModel model;
  model.AuthoredLoad = true;
  if (v3ds::LoadFile(path, {}, library) != v3ds::TResult::Success || !library.HasKeyframer ||
      !model.LoadFromFile(path)) {
    std::fprintf(stderr, "bench_explorer: cannot load %s\n", path.c_str());
    return 1;
  }
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  // Still, the explorer shows one frame; to draw the same pictures as the
  // player, the still side goes through the same frames with each frame's
  // placements worked out beforehand.
  std::vector<std::vector<TAuthoredScene::TPlacement>> stills;
  for (int f = 0; f < 100; ++f) stills.push_back(ScenePlacementsAt(library, static_cast<float>(f)));
  TOrbitView view = FrameModel(model, PlacementsForFraming(stills[25]), kWidth, kHeight);
  // Frames First, First + 1, ... (looping over the 100), posed as they are drawn
  // when Play, else from the placements worked out before; Cpu gets their CPU time.
  const auto drawFrames = [&](int First, int Frames, bool Play, double& Cpu) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < Frames; ++i) {
      const int frame = (First + i) % 100;
      ApplyOrbitView(view, kWidth, kHeight);
      ClearView();
      if (Play) {
        scene.Draw(ScenePlacementsAt(library, static_cast<float>(frame)));
      } else {
        scene.Draw(stills[static_cast<size_t>(frame)]);
      }
      glFinish();
    }
    Cpu = CpuSeconds() - cpuStart;
    return Frames / Seconds(start);
  };
  const TTurns turns = AlternatedTurns([&](int Turn, double& Cpu) { return drawFrames(Turn * 20, 8, true, Cpu); },
                                       [&](int Turn, double& Cpu) { return drawFrames(Turn * 20, 8, false, Cpu); });
  std::remove(path.c_str());
  std::printf("| playing model30.3ds's animation, frames per second | playing %.2f | still %.2f | %.2fx (CPU %.2fx) |\n",
              turns.A, turns.B, turns.Ratio, turns.CpuRatio);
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
  // Thumbnails per second; Cpu gets the render3ds processes' CPU time.
  const auto run = [&](int Jobs, double& Cpu) {
    fs::remove_all(folder / "out");
    const std::string command = "'" + Render3ds + "' '" + (folder / "in").string() + "' -o '" +
                                (folder / "out").string() + "' --fit --size 256x256 --jobs " +
                                std::to_string(Jobs) + " 2>/dev/null";
    const Clock::time_point start = Clock::now();
    const double cpuStart = ChildrenCpuSeconds();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(start);
    Cpu = ChildrenCpuSeconds() - cpuStart;
    if (status != 0) std::fprintf(stderr, "bench_explorer: render3ds --jobs %d failed\n", Jobs);
    return 100 / seconds;
  };
  const TTurns turns = AlternatedTurns([&](int, double& Cpu) { return run(2, Cpu); },
                                       [&](int, double& Cpu) { return run(1, Cpu); });
  fs::remove_all(folder);
  std::printf("| thumbnails of 100 sample copies, per second | --jobs 2 %.1f | --jobs 1 %.1f | %.2fx (CPU %.2fx) |\n",
              turns.A, turns.B, turns.Ratio, turns.CpuRatio);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_explorer INPUTS_FOLDER SAMPLE_FOLDER RENDER3DS\n");
    return 2;
  }
  if (!bench::MakeInputs(argv[1])) return 1;
  std::printf("Five alternated turns each, medians of the turns' ratios; before: %s\n", bench::LoadAverageText().c_str());
  const int orbit = Orbiting(argv[1]);
  const int playing = Playing(argv[1]);
  const int thumbnails = Thumbnails(argv[2], argv[3]);
  std::printf("After: %s\n", bench::LoadAverageText().c_str());
  return orbit != 0 || playing != 0 || thumbnails != 0 ? 1 : 0;
}
