// render3ds on the author's scene: the view from a camera of the file, the
// file's lights against the headlight, and framing where the pose puts the
// model. Small files from the chunk writer, drawn with no display.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <algorithm>
#include <string>

#include "KeyframerFixtures.h"
#include "PngFile.h"
#include "ToolRun.h"

namespace {

using namespace kffixtures;

constexpr const char* kHeadless = "-u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1";

struct TExtent {
  int Width = 0, Height = 0;
  size_t Lit = 0;
  bool TouchesBorder = false;
};

// The box around the picture's pixels that are not black.
TExtent Silhouette(const TRgbImage& Image) {
  int left = Image.Width, right = -1, top = Image.Height, bottom = -1;
  TExtent extent;
  for (int y = 0; y < Image.Height; ++y) {
    for (int x = 0; x < Image.Width; ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(Image.Width) + static_cast<size_t>(x)) * 3;
      if ((Image.Pixels[at] | Image.Pixels[at + 1] | Image.Pixels[at + 2]) == 0) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      ++extent.Lit;
      extent.TouchesBorder = extent.TouchesBorder || x == 0 || y == 0 || x == Image.Width - 1 || y == Image.Height - 1;
    }
  }
  if (right >= 0) extent.Width = right - left + 1, extent.Height = bottom - top + 1;
  return extent;
}

class RenderScene : public toolrun::TToolTest {
 protected:
  void SetUp() override {
    toolrun::TToolTest::SetUp();
    Model = Write("bar.3ds", BarScene());
    Out = Folder + "/bar.png";
  }
  toolrun::TRun Render(const std::string& Options) {
    ::unlink(Out.c_str());
    const toolrun::TRun run = toolrun::Run(RENDER3DS_PATH, "'" + Model + "' -o '" + Out + "' --size 160x120 " + Options, kHeadless);
    Written = ::access(Out.c_str(), F_OK) == 0;
    Image = {};
    if (Written) {
      std::string error;
      EXPECT_TRUE(ReadPng(Out, Image, error)) << error;
    }
    return run;
  }
  std::string Model, Out;
  bool Written = false;
  TRgbImage Image;
};

TEST_F(RenderScene, TheFilesCamerasSeeTheBarFromTheirOwnSides) {
  ASSERT_EQ(Render("--fit --frame 0").Exit, 0);
  const TExtent framed = Silhouette(Image);
  const toolrun::TRun end = Render("--camera END");
  ASSERT_EQ(end.Exit, 0) << end.Error;
  const TExtent endOn = Silhouette(Image);
  ASSERT_EQ(Render("--camera 1").Exit, 0);  // TOP, by its index
  const TExtent above = Silhouette(Image);
  // Framed from three-quarters the bar is long across; end-on it is a
  // square; from above, looking straight down, long again.
  EXPECT_GT(framed.Width, 2 * framed.Height);
  ASSERT_GT(endOn.Lit, 0u);
  EXPECT_NEAR(static_cast<double>(endOn.Width) / endOn.Height, 1.0, 0.25);
  EXPECT_LT(endOn.Lit, framed.Lit / 4);
  EXPECT_GT(std::max(above.Width, above.Height), 5 * std::min(above.Width, above.Height));
  EXPECT_FALSE(endOn.TouchesBorder);
}

TEST_F(RenderScene, ACameraTheFileLacksIsAUsageErrorThatNamesTheCameras) {
  for (const char* wanted : {"SIDE", "2", "-1", "end"}) {
    SCOPED_TRACE(wanted);
    const toolrun::TRun run = Render(std::string("--camera ") + wanted);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_FALSE(Written);
    EXPECT_NE(run.Error.find("has no such camera"), std::string::npos) << run.Error;
    EXPECT_NE(run.Error.find("\"TOP\""), std::string::npos) << run.Error;
  }
  EXPECT_EQ(Render("--camera END --fit").Exit, 2);
  EXPECT_EQ(Render("--lights sun").Exit, 2);
}

TEST_F(RenderScene, TheFilesLightsReplaceTheHeadlight) {
  ASSERT_EQ(Render("--camera END").Exit, 0);
  const size_t middle = (60 * 160 + 80) * 3;
  const auto pixel = [&] { return std::array<int, 3>{Image.Pixels[middle], Image.Pixels[middle + 1], Image.Pixels[middle + 2]}; };
  const std::array<int, 3> headlight = pixel();
  EXPECT_GT(headlight[0], 100);
  EXPECT_EQ(headlight[0], headlight[1]);  // grey: a white light on the default material
  const toolrun::TRun run = Render("--camera END --lights file");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  const std::array<int, 3> red = pixel();
  EXPECT_GT(red[0], 100);
  EXPECT_EQ(red[1], 0);  // a red light and a black ambient colour
  EXPECT_EQ(red[2], 0);
  ASSERT_EQ(Render("--camera END --lights headlight").Exit, 0);
  EXPECT_EQ(pixel(), headlight);
}

TEST_F(RenderScene, FitFramesTheModelWhereThePosePutsIt) {
  // At frame 10 the bar stands 500 units off its stored place: framed by
  // its stored vertices it would be out of the picture.
  const toolrun::TRun run = Render("--fit --frame 10");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  const TExtent posed = Silhouette(Image);
  EXPECT_GT(posed.Width, 120);
  EXPECT_FALSE(posed.TouchesBorder);
}

}  // namespace
