// The pose against the picture: evaluating a 1000-node animated scene at one
// frame (node tree with parents, ten spline keys on every position, rotation
// and scale track, every mesh's placement) against one authored draw of the
// same 1000 meshes at that pose with Mesa's software renderer (glFinish
// included). The two are measured in alternate rounds, so that a change in
// the machine's load falls on both; prints each round's ratio, and the
// medians; the pose should cost at most 5 % of the draw.
#include <GL/gl.h>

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

template <typename TRun>
double MedianMs(int Runs, TRun&& Run) {
  std::vector<double> ms;
  for (int i = 0; i < Runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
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
    placements = keyframer::PlaceMeshes(tree, pose, {});
    sink += placements.back().Matrix[12];
  };
  posed();
  for (const keyframer::TMeshPlacement& at : placements) drawn.push_back({static_cast<size_t>(at.Mesh), at.Matrix});
  std::printf("nodes %zu, renderer %s\n", tree.Nodes().size(), gl.Describe().c_str());
  std::printf("%s\n", bench::LoadAverageText().c_str());
  constexpr int kRounds = 9;
  std::vector<double> poseMs, drawMs, ratios;
  for (int round = 0; round < kRounds; ++round) {
    poseMs.push_back(MedianMs(101, posed));
    drawMs.push_back(MedianMs(11, [&] {
      ClearView();
      scene.Draw(drawn);
      glFinish();
    }));
    ratios.push_back(poseMs.back() / drawMs.back());
    std::printf("round %d: pose %.3f ms, draw %.3f ms, pose / draw %.2f %%\n", round + 1, poseMs.back(), drawMs.back(),
                100.0 * ratios.back());
  }
  const auto median = [](std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
  };
  std::sort(ratios.begin(), ratios.end());
  std::printf("pose of every node at one frame: %.3f ms (median of %d rounds of 101)\n", median(poseMs), kRounds);
  std::printf("authored draw of the same meshes at that pose: %.3f ms (median of %d rounds of 11)\n", median(drawMs),
              kRounds);
  std::printf("pose / draw: median %.2f %%, rounds from %.2f to %.2f %% (target <= 5 %%)%s\n", 100.0 * median(ratios),
              100.0 * ratios.front(), 100.0 * ratios.back(), sink == 12345.0f ? " " : "");
  std::printf("%s\n", bench::LoadAverageText().c_str());
  std::remove(path.c_str());
  return 0;
}
