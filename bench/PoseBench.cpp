// The pose against the picture: evaluating a 1000-node animated scene at one
// frame (node tree with parents, ten spline keys on every position, rotation
// and scale track, every mesh's placement) against one authored draw of the
// same 1000 meshes at that pose with Mesa's software renderer (glFinish
// included). The two are measured in alternate rounds, so that a change in
// the machine's load falls on both; prints each round's ratio, and the
// medians, by wall clock and by the process's CPU time (Mesa's threads
// included); the pose should cost at most 5 % of the draw.
#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "KeyframerFixtures.h"
#include "LoadAverage.h"
#include "Model.h"
#include "NodeTree.h"
#include "Placement.h"
#include "OffscreenGl.h"
#include "UglContext.h"

namespace {

using namespace kffixtures;
constexpr int kNodes = 1000;

Bytes AnimatedScene() {
  Bytes editor = Chunk(0x3D3E, U32(3));
  Bytes keyframer = Cat({Chunk(0xB00A, Cat({U16(5), Str("MAXSCENE"), U32(100)})), Chunk(0xB008, Cat({U32(0), U32(100)}))});
  for (int i = 0; i < kNodes; ++i) {
    const std::string name = "M" + std::to_string(i);
    const float x = static_cast<float>(i % 40), y = static_cast<float>(i / 40);
    Append(editor, BoxMesh(name, {x, y, 0}, {x + 0.8f, y + 0.8f, 0.8f}));
    std::vector<TKeySpec> position, rotation, scale;
    for (int k = 0; k < 10; ++k) {
      const float t = static_cast<float>(k);
      position.push_back({k * 10, {0.1f * t, std::sin(t), 0.05f * i}, {0.2f, 0.1f, -0.1f, NAN, NAN}});
      rotation.push_back({k * 10, {0.3f, 0.1f * k, 1, 0.5f}, {0.2f, 0.1f, -0.1f, NAN, NAN}});
      scale.push_back({k * 10, {1 + 0.01f * t, 1, 1}});
    }
    // Chains of ten: each node a child of the one before it.
    const uint16_t parent = i % 10 == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
    Append(keyframer, ObjectNode(static_cast<uint16_t>(i), name, parent,
                                 {Pivot(0.4f, 0.4f, 0.4f), Track(0xB020, 0, position), Track(0xB021, 0, rotation),
                                  Track(0xB022, 0, scale)}));
  }
  return Chunk(0x4D4D, Cat({Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor), Chunk(0xB000, keyframer)}));
}

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

struct TTimes {
  double Wall = 0, Cpu = 0;  // milliseconds a run, medians
};

template <typename TRun>
TTimes MedianMs(int Runs, TRun&& Run) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < Runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    Run();
    cpu.push_back(CpuMs() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return {Median(wall), Median(cpu)};
}

}  // namespace

int main() {
  const std::string path = "/tmp/v3ds_pose_bench.3ds";
  {
    const Bytes file = AnimatedScene();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }
  TOffscreenGl gl(870, 612);
  if (!gl.Ok()) {
    std::fprintf(stderr, "no offscreen OpenGL context: %s\n", gl.Error().c_str());
    return 1;
  }
  InitGL();
  ResizeView(870, 612);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  T3DModel model;
  if (!model.LoadFromFile(path)) return 1;
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  std::vector<keyframer::TMeshAxes> meshes;
  for (int32_t i = 0; i < model.ObjectCount(); ++i) meshes.push_back({model.Objects(i)->Name, model.Objects(i)->LocalAxes});
  const keyframer::TNodeTree tree(model.SceneRecords().Keyframer, meshes);

  keyframer::TPose pose;
  std::vector<keyframer::TMeshPlacement> placements;
  std::vector<TAuthoredScene::TPlacement> drawn;
  float sink = 0;
  const auto posed = [&] {
    keyframer::EvaluatePose(tree, 47.5f, pose);
    keyframer::PlaceMeshes(tree, pose, {}, placements);
    sink += placements.back().Matrix[12];
  };
  posed();
  for (const keyframer::TMeshPlacement& at : placements) drawn.push_back({static_cast<size_t>(at.Mesh), at.Matrix});
  std::printf("nodes %zu, renderer %s\n", tree.Nodes().size(), gl.Describe().c_str());
  std::printf("%s\n", bench::LoadAverageText().c_str());
  constexpr int kRounds = 9;
  std::vector<double> poseMs, drawMs, ratios, poseCpuMs, drawCpuMs, cpuRatios;
  for (int round = 0; round < kRounds; ++round) {
    const TTimes poseTimes = MedianMs(101, posed);
    const TTimes draw = MedianMs(11, [&] {
      ClearView();
      scene.Draw(drawn);
      glFinish();
    });
    poseMs.push_back(poseTimes.Wall);
    drawMs.push_back(draw.Wall);
    ratios.push_back(poseTimes.Wall / draw.Wall);
    poseCpuMs.push_back(poseTimes.Cpu);
    drawCpuMs.push_back(draw.Cpu);
    cpuRatios.push_back(poseTimes.Cpu / draw.Cpu);
    std::printf("round %d: pose %.3f ms (CPU %.3f), draw %.3f ms (CPU %.3f), pose / draw %.2f %% (CPU %.2f %%)\n",
                round + 1, poseTimes.Wall, poseTimes.Cpu, draw.Wall, draw.Cpu, 100.0 * ratios.back(), 100.0 * cpuRatios.back());
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("pose of every node at one frame: %.3f ms, CPU %.3f ms (median of %d rounds of 101)\n", Median(poseMs),
              Median(poseCpuMs), kRounds);
  std::printf("authored draw of the same meshes at that pose: %.3f ms, CPU %.3f ms (median of %d rounds of 11)\n",
              Median(drawMs), Median(drawCpuMs), kRounds);
  std::printf("pose / draw: wall median %.2f %%, rounds from %.2f to %.2f %%; CPU median %.2f %% (target <= 5 %%)%s\n",
              100.0 * Median(ratios), 100.0 * ratios.front(), 100.0 * ratios.back(), 100.0 * Median(cpuRatios),
              sink == 12345.0f ? " " : "");
  std::printf("%s\n", bench::LoadAverageText().c_str());
  std::remove(path.c_str());
  return 0;
}
