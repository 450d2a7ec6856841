// The fixed state and the view as OpenGL calls, recorded, and a
// context that cannot be made.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GlRecorder.h"
#include "TestSupport.h"
#include "UglContext.h"

namespace {

using Calls = std::vector<std::string>;

// How the recorder writes a float handed to GLU as a double.
std::string AsLogged(float Value) {
  // Nine significant digits are enough to print any float so that it reads back exactly, and
  // widening a float to double keeps its value. For example, 870/612 as a float prints as
  // 1.42156863.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(Value));
  return text;
}

// Returns the seven calls ResizeView is expected to make. First comes the viewport, then a fresh
// 45-degree projection with near 1 and far 300. It ends with the same three calls the SetCamera
// test expects. Both arguments are spliced in as the recorder prints them.
Calls ViewCalls(const std::string& Viewport, const std::string& Aspect) {
  return {"glViewport(0, 0, " + Viewport + ")",
          "glMatrixMode(GL_PROJECTION)",
          "glLoadIdentity()",
          "gluPerspective(45, " + Aspect + ", 1, 300)",
          "glMatrixMode(GL_MODELVIEW)",
          "glLoadIdentity()",
          "gluLookAt(0, 20, 120, 0, 30, 0, 0, 1, 0)"};
}

class GlView : public ::testing::Test {
 protected:
  // The recorder's log is cleared before each test, so every expectation sees only the calls made
  // by its own test.
  void SetUp() override { glrecord::Reset(); }
};

TEST_F(GlView, InitGLSetsTheFixedStateInOrder) {
  InitGL();
  EXPECT_EQ(glrecord::Calls(), (Calls{"glClearColor(0, 0, 0, 0)", "glShadeModel(GL_SMOOTH)", "glClearDepth(1)",
                                      "glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)",
                                      "glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)"}));
}

TEST_F(GlView, ResizeView870x612UsesTheAspectAsA32BitFloat) {
  ResizeView(870, 612);
  // The expected aspect is divided in float, so the expected text carries the float's rounding
  // rather than the double quotient's.
  const float aspect = 870.0f / 612.0f;
  EXPECT_NEAR(aspect, 1.4216, 1e-4);
  EXPECT_EQ(AsLogged(aspect), "1.42156863");
  EXPECT_EQ(glrecord::Calls(), ViewCalls("870, 612", AsLogged(aspect)));
}

TEST_F(GlView, ZeroOrNegativeSidesGiveAnAspectOf1) {
  // Each case passes a zero or negative side and expects an aspect of exactly 1. Reset between
  // cases keeps each comparison to a single ResizeView.
  ResizeView(0, 0);
  EXPECT_EQ(glrecord::Calls(), ViewCalls("0, 0", "1"));
  glrecord::Reset();
  ResizeView(800, 0);
  EXPECT_EQ(glrecord::Calls(), ViewCalls("800, 0", "1"));
  glrecord::Reset();
  ResizeView(0, 600);
  EXPECT_EQ(glrecord::Calls(), ViewCalls("0, 600", "1"));
  glrecord::Reset();
  ResizeView(-870, -612);
  EXPECT_EQ(glrecord::Calls(), ViewCalls("-870, -612", "1"));
}

TEST_F(GlView, SetCameraLeavesTheModelviewMatrixCurrent) {
  SetCamera();
  EXPECT_EQ(glrecord::Calls(),
            (Calls{"glMatrixMode(GL_MODELVIEW)", "glLoadIdentity()", "gluLookAt(0, 20, 120, 0, 30, 0, 0, 1, 0)"}));
}

TEST_F(GlView, ClearViewClearsColourAndDepth) {
  ClearView();
  EXPECT_EQ(glrecord::Calls(), (Calls{"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"}));
}

TEST_F(GlView, WithoutAWindowNoContextIsMadeAndTheBoxSaysSo) {
  TMessageRecorder messages;
  // With a null window, exactly one message pair is recorded. The failure flag then stays set
  // until DestroyContext clears it below.
  EXPECT_FALSE(CreateContext(nullptr));
  EXPECT_EQ(messages.Messages, (std::vector<TMessage>{{"Error setting pixel format.", "SetPixelFormat"}}));
  EXPECT_FALSE(HasContext());
  EXPECT_TRUE(ContextFailed());
  EXPECT_EQ(ContextDepthBits(), 0);
  // No fixed state is set without a context, and nothing is presented.
  EXPECT_TRUE(glrecord::Calls().empty());
  // Without a context, SwapView reports false.
  EXPECT_FALSE(SwapView());
  DestroyContext();
  EXPECT_FALSE(HasContext());
  EXPECT_FALSE(ContextFailed());
}

// SDL's dummy video driver has windows but no OpenGL: the window is made
// without a pixel format for OpenGL, and CreateContext fails with the box.
TEST_F(GlView, AWindowWithoutOpenGLGetsNoContext) {
  // The hint is set before SDL_Init, because SDL picks its video driver at initialisation.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = CreateWindowWithPixelFormat("no GL", 222, 168, 870, 612, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  // The window has no OpenGL flag and no depth bits were requested. This is the case that
  // CreateContext must refuse.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL, 0u);
  EXPECT_EQ(RequestedDepthBits(), 0);
  {
    // The recorder lives only for this block, so its Messages hold just what CreateContext
    // reported.
    TMessageRecorder messages;
    EXPECT_FALSE(CreateContext(window));
    EXPECT_EQ(messages.Messages, (std::vector<TMessage>{{"Error setting pixel format.", "SetPixelFormat"}}));
  }
  EXPECT_FALSE(HasContext());
  EXPECT_TRUE(ContextFailed());
  EXPECT_FALSE(SwapView());
  DestroyContext();
  EXPECT_FALSE(ContextFailed());
  // The window is destroyed before SDL_Quit shuts down the video subsystem it belongs to.
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
