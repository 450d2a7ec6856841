// Converted animated files play in three.js in headless Chromium: at the
// first, a middle and the last frame the browser's silhouette of the
// document (the animation posed at that frame's time) covers what
// render3ds --frame draws, under the same camera. Skipped without Node.js
// and the packages of tests/export/node, or without Chromium.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "KeyframerFixtures.h"
#include "PngFile.h"
#include "Silhouette.h"
#include "ToolRun.h"

namespace {

using namespace kffixtures;
namespace fs = std::filesystem;

const std::string kNodeDir = V3DS_NODE_DIR;

std::string Quote(const std::string& Text) { return "'" + Text + "'"; }

// A body moving 1 along X and turning a quarter over frames 0..20, with a
// wheel under it that turns on its own pivot.
Bytes TurningCar() {
  return Model3ds({BoxMesh("BODY", {0, 0, 0}, {4, 2, 1}), BoxMesh("WHEEL", {3, -1, 0}, {4, 0, 1})},
                  {Keyframer(0, 20, {ObjectNode(1, "BODY", 0xFFFF,
                                                {Track(0xB020, 0, {{0, {0, 0, 0}}, {20, {1, 0, 0}}}),
                                                 Track(0xB021, 0, {{0, {0, 0, 0, 1}}, {20, {1.5708f, 0, 0, 1}}})}),
                                     ObjectNode(2, "WHEEL", 1, {Pivot(3.5f, -0.5f, 0.5f), Track(0xB020, 0, {{0, {3.5f, -0.5f, 0.5f}}}),
                                                                Track(0xB021, 0, {{0, {0, 0, 1, 0}}, {20, {3.0f, 0, 1, 0}}})})})});
}

struct TCase {
  std::string File;
  int First, Last;
};

class AnimationInBrowser : public toolrun::TToolTest {};

TEST_F(AnimationInBrowser, SilhouettesAtThreeFramesMatchRender3ds) {
  if (std::system("node --version >/dev/null 2>&1") != 0 || !fs::exists(kNodeDir + "/node_modules/three")) {
    GTEST_SKIP() << "Node.js or the npm packages of tests/export/node are missing";
  }
  const char* chromium = std::getenv("CHROMIUM") != nullptr ? std::getenv("CHROMIUM") : "/usr/bin/chromium";
  if (::access(chromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << chromium << ": install chromium";
  std::vector<TCase> cases = {{Write("car.3ds", TurningCar()), 0, 20}};
  for (const char* name : {"RotatingCube.3DS", "CameraRollAnimWithChildObject.3ds"}) {
    const std::string path = std::string("/usr/share/assimp/models/3DS/") + name;
    if (fs::exists(path)) cases.push_back({path, 0, 300});
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    const TCase& test = cases[c];
    SCOPED_TRACE(test.File);
    const std::string stem = Folder + "/case" + std::to_string(c);
    const toolrun::TRun convert = toolrun::Run(SCENEGLB_PATH, Quote(test.File) + " " + Quote(stem + ".glb"));
    ASSERT_EQ(convert.Exit, 0) << convert.Error;
    const int frames[3] = {test.First, (test.First + test.Last) / 2, test.Last};
    std::vector<TRgbImage> drawn(3);
    for (int i = 0; i < 3; ++i) {
      // render3ds --fit frames the model where each frame's pose puts it:
      // the browser takes that frame's view.
      const std::string at = stem + "-" + std::to_string(i);
      const toolrun::TRun camera =
          toolrun::Run(FITCAMERA_PATH, Quote(test.File) + " 870 612 " + std::to_string(frames[i]));
      ASSERT_EQ(camera.Exit, 0) << camera.Error;
      std::FILE* out = std::fopen((at + "-camera.json").c_str(), "w");
      ASSERT_NE(out, nullptr);
      std::fputs(camera.Output.c_str(), out);
      std::fclose(out);
      const toolrun::TRun view = toolrun::Run("node", Quote(kNodeDir + "/view.mjs") + " " + Quote(stem + ".glb") + " " +
                                                          Quote(at + "-camera.json") + " " + Quote(at) + " " +
                                                          std::to_string((frames[i] - test.First) / 30.0));
      ASSERT_EQ(view.Exit, 0) << view.Output << view.Error;
      const std::string picture = stem + "-render3ds-" + std::to_string(i) + ".png";
      const toolrun::TRun render =
          toolrun::Run(RENDER3DS_PATH, Quote(test.File) + " --authored --fit --frame " + std::to_string(frames[i]) + " -o " + Quote(picture),
                       "-u DISPLAY LIBGL_ALWAYS_SOFTWARE=1");
      ASSERT_EQ(render.Exit, 0) << render.Error;
      TRgbImage shown;
      std::string error;
      ASSERT_TRUE(ReadPng(picture, drawn[static_cast<size_t>(i)], error)) << error;
      ASSERT_TRUE(ReadPng(at + "-silhouette-0.png", shown, error)) << error;
      const double overlap = SilhouetteOverlap(drawn[static_cast<size_t>(i)], shown);
      std::printf("%s frame %d: intersection over union %.4f\n", test.File.c_str(), frames[i], overlap);
      EXPECT_GE(overlap, 0.9) << "frame " << frames[i];
    }
    // The pictures show the animation: a later frame is not the first.
    const double middle = SilhouetteOverlap(drawn[0], drawn[1]), last = SilhouetteOverlap(drawn[0], drawn[2]);
    std::printf("first frame against the middle one %.4f, the last one %.4f\n", middle, last);
    EXPECT_LT(std::min(middle, last), 0.995);
  }
}

}  // namespace
