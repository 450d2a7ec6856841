// bench_headless: the headless library against today's load, in one run.
//   1. v3ds::LoadFile of the 30-object file (65535 vertices and faces each)
//      against T3DModel::LoadFromFile (normals included) plus
//      TAuthoredScene::Build, the same work done by hand; target at most 1.1x.
//   2. Two files loaded on two threads at once against one after the other,
//      as throughput; target at least 1.7x. The files are the 1-object
//      model, below the size at which the scene build starts threads of its
//      own, so that each load takes one core.
// Each figure is the best of several turns. Usage: bench_headless [FOLDER]
// (inputs are made there, default "bench-inputs").
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "MessageBox.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

using TClock = std::chrono::steady_clock;

template <typename TWork>
double BestSeconds(int Turns, TWork&& Work) {
  double best = 1e30;
  for (int turn = 0; turn < Turns; ++turn) {
    const TClock::time_point start = TClock::now();
    Work();
    best = std::min(best, std::chrono::duration<double>(TClock::now() - start).count());
  }
  return best;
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

  const int turns = 5;
  const double today = BestSeconds(turns, [&] { TodaysLoad(big); });
  const double headless = BestSeconds(turns, [&] { HeadlessLoad(big); });
  std::printf("30 x 65535 file: LoadFromFile + scene build %.1f ms, v3ds::LoadFile %.1f ms: %.2fx (target <= 1.1x)\n",
              today * 1e3, headless * 1e3, headless / today);

  const double sequential = BestSeconds(turns, [&] {
    HeadlessLoad(small);
    HeadlessLoad(small);
  });
  const double parallel = BestSeconds(turns, [&] {
    std::thread other([&] { HeadlessLoad(small); });
    HeadlessLoad(small);
    other.join();
  });
  std::printf("two 1 x 65535 files: one after the other %.1f ms, on two threads %.1f ms: %.2fx the throughput "
              "(target >= 1.7x; %u cores)\n",
              sequential * 1e3, parallel * 1e3, sequential / parallel, std::thread::hardware_concurrency());
  return 0;
}
