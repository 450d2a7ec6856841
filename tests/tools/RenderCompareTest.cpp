// render3ds against the viewer itself: the viewer runs on the X display
// (Xvfb under the test command) in the sample folder, its window's frame is
// read through Xlib, and render3ds draws the same model with no display.
// Both draw with Mesa's software rasteriser, so the pictures must be the same
// pixel for pixel: the tolerance is zero.
// GoogleTest and our own headers first: Xlib's macros (None, Bool, Status,
// ...) would break them.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "ToolRun.h"
#include "ViewerProcess.h"
#include "XDisplay.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool AllBlack(const TRgbImage& Image) {
  for (const uint8_t channel : Image.Pixels) {
    if (channel != 0) return false;
  }
  return true;
}

class RenderCompare : public toolrun::TToolTest {};

TEST_F(RenderCompare, SampleModelMatchesTheViewersFramePixelForPixel) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
  TXDisplay x;
  ASSERT_NE(x.Display, nullptr);

  // The viewer's frame, once it is drawn and two reads agree.
  const std::string errors = Folder + "/viewer-stderr.txt";
  const pid_t pid = StartViewer(V3DS_VIEWER, V3DS_SAMPLE_DIR, errors);
  ASSERT_GT(pid, 0);
  TRgbImage frame;
  bool settled = false;
  Window window = 0;
  int width = 0, height = 0;
  const bool appeared = Eventually([&] { return (window = x.WindowOf(pid)) != 0; });
  if (appeared) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.Display, window, &attributes) != 0) {
      width = attributes.width;
      height = attributes.height;
    }
    TRgbImage previous;
    settled = Eventually([&] {
      frame = TRgbImage{width, height, x.GrabRgb(window, width, height)};
      const bool same = !frame.Pixels.empty() && !AllBlack(frame) && frame.Pixels == previous.Pixels;
      previous = frame;
      return same;
    });
  }
  int status = 0;
  StopViewer(pid, status);
  ASSERT_TRUE(appeared) << "the viewer's window did not appear\n" << toolrun::ReadFile(errors);
  ASSERT_TRUE(settled) << "the viewer's frame never held still over two reads\n" << toolrun::ReadFile(errors);
  // With no window manager the outer size is the client area's.
  ASSERT_EQ(width, 870);
  ASSERT_EQ(height, 612);
  ASSERT_FALSE(AllBlack(frame)) << "the viewer drew no model\n" << toolrun::ReadFile(errors);

  // render3ds of the same file, with no display, at its default size.
  const std::string out = Folder + "/render.png";
  const toolrun::TRun run = toolrun::Run(RENDER3DS_PATH, "'" V3DS_SAMPLE_DIR "/corvane.3ds' -o '" + out + "'",
                                         "-u DISPLAY LIBGL_ALWAYS_SOFTWARE=1");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error, "");
  TRgbImage picture;
  std::string error;
  ASSERT_TRUE(ReadPng(out, picture, error)) << error;
  ASSERT_EQ(picture.Width, width);
  ASSERT_EQ(picture.Height, height);

  size_t differing = 0;
  int largest = 0;
  for (size_t i = 0; i < frame.Pixels.size(); i += 3) {
    int difference = 0;
    for (size_t c = 0; c < 3; ++c) difference = std::max(difference, std::abs(frame.Pixels[i + c] - picture.Pixels[i + c]));
    if (difference > 0) ++differing;
    largest = std::max(largest, difference);
  }
  EXPECT_EQ(differing, 0u) << "largest channel difference " << largest;
}

}  // namespace
