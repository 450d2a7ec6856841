// bench_headless: the headless library against today's load, in one run.
//   1. v3ds::LoadFile of the 30-object file (65535 vertices and faces each)
//      against T3DModel::LoadFromFile (normals included) plus
//      TAuthoredScene::Build, the same work done by hand; target at most 1.1x.
//   2. Two files loaded on two threads at once against one after the other,
//      as throughput (each loaded 8 times); target at least 1.7x. The files
//      are the 1-object model, below the size at which the scene build starts
//      threads of its own, so that each load takes one core.
// The two sides of each figure take turns (nine, the first side alternating),
// and a ratio is the median of the turns' ratios, by wall clock and by the
// process's CPU time, printed with the load average before and after.
// Usage: bench_headless [FOLDER] (inputs are made there, default "bench-inputs").
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "LoadAverage.h"
#include "MessageBox.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

using TClock = std::chrono::steady_clock;

// Loads of each file in the two-thread figure, so that starting a thread
// is no part of it.
constexpr int kRepeats = 8;

// The processor time of the whole process (every thread), in seconds.
double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct TTimes {
  double Wall = 0;
  double Processor = 0;
};

template <typename TWork>
TTimes Time(TWork&& Work) {
  const TClock::time_point start = TClock::now();
  const double processor = ProcessSeconds();
  Work();
  return {std::chrono::duration<double>(TClock::now() - start).count(), ProcessSeconds() - processor};
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// A against B in Turns alternated turns: the medians of each side's times and
// of the turns' ratios A / B.
struct TComparison {
  TTimes A, B;
  double WallRatio = 0, ProcessorRatio = 0;
};

template <typename TWorkA, typename TWorkB>
TComparison Compare(int Turns, TWorkA&& WorkA, TWorkB&& WorkB) {
  std::vector<double> aWall, aCpu, bWall, bCpu, wallRatio, cpuRatio;
  for (int turn = 0; turn < Turns; ++turn) {
    TTimes a, b;
    if (turn % 2 == 0) {
      a = Time(WorkA);
      b = Time(WorkB);
    } else {
      b = Time(WorkB);
      a = Time(WorkA);
    }
    aWall.push_back(a.Wall);
    aCpu.push_back(a.Processor);
    bWall.push_back(b.Wall);
    bCpu.push_back(b.Processor);
    wallRatio.push_back(a.Wall / b.Wall);
    cpuRatio.push_back(a.Processor / b.Processor);
  }
  return {{Median(aWall), Median(aCpu)}, {Median(bWall), Median(bCpu)}, Median(wallRatio), Median(cpuRatio)};
}

size_t TodaysLoad(const std::string& Path) {
  T3DModel model;
  model.LoadFromFile(Path);
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  return scene.Objects.size();
}

size_t HeadlessLoad(const std::string& Path) {
  v3ds::TScene scene;
  v3ds::LoadFile(Path, {}, scene);
  return scene.Objects.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "bench-inputs";
  if (!bench::MakeInputs(folder)) {
    std::fprintf(stderr, "bench_headless: cannot write the inputs in %s\n", folder.c_str());
    return 1;
  }
  SetMessageBoxHandler(MessageBoxToStandardError);
  const std::string big = bench::ModelPath(folder, 30);
  const std::string small = bench::ModelPath(folder, 1);
  if (TodaysLoad(big) != 30 || HeadlessLoad(big) != 30) {
    std::fprintf(stderr, "bench_headless: the 30-object file did not load\n");
    return 1;
  }

  const int turns = 9;
  const std::string loadBefore = bench::LoadAverageText();
  const TComparison load = Compare(turns, [&] { HeadlessLoad(big); }, [&] { TodaysLoad(big); });
  std::printf("30 x 65535 file: v3ds::LoadFile %.1f ms (CPU %.1f ms) against LoadFromFile + scene build %.1f ms "
              "(CPU %.1f ms): %.2fx wall, %.2fx CPU (target <= 1.1x)\n",
              load.A.Wall * 1e3, load.A.Processor * 1e3, load.B.Wall * 1e3, load.B.Processor * 1e3, load.WallRatio,
              load.ProcessorRatio);

  const TComparison threads = Compare(
      turns,
      [&] {
        for (int i = 0; i < kRepeats; ++i) HeadlessLoad(small);
        for (int i = 0; i < kRepeats; ++i) HeadlessLoad(small);
      },
      [&] {
        std::thread other([&] {
          for (int i = 0; i < kRepeats; ++i) HeadlessLoad(small);
        });
        for (int i = 0; i < kRepeats; ++i) HeadlessLoad(small);
        other.join();
      });
  std::printf("two 1 x 65535 files, 8 loads each: one after the other %.1f ms, on two threads %.1f ms: %.2fx the throughput "
              "(target >= 1.7x; %u cores)\n",
              threads.A.Wall * 1e3, threads.B.Wall * 1e3, threads.WallRatio, std::thread::hardware_concurrency());
  std::printf("Medians of %d alternated turns; before: %s; after: %s\n", turns, loadBefore.c_str(),
              bench::LoadAverageText().c_str());
  return 0;
}
