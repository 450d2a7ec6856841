// A real context from Mesa on a hidden SDL window: what the pixel
// format request gave, the fixed state, and the matrices that ResizeView
// leaves, compared with the perspective and camera transforms computed here.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "UglContext.h"

namespace {

using TMatrix = std::array<double, 16>;  // column-major, as OpenGL keeps it

// Builds the matrix gluPerspective gives, column-major: f is the cotangent of half the vertical
// field of view (FovyDegrees * pi / 360 is that half in radians), so 45 degrees gives f of about
// 2.414; m[11] = -1 copies minus the eye depth into w for the perspective divide.
TMatrix Perspective(double FovyDegrees, double Aspect, double Near, double Far) {
  const double f = 1.0 / std::tan(FovyDegrees * std::numbers::pi / 360.0);
  TMatrix m{};
  m[0] = f / Aspect;
  m[5] = f;
  // With Near 1 and Far 300, m[10] is 301 / -299 and m[14] is 600 / -299, so eye depth -1 maps to
  // -1 and depth -300 to (90300 - 600) / 299 / 300 = +1 after division by w.
  m[10] = (Far + Near) / (Near - Far);
  m[11] = -1.0;
  m[14] = 2.0 * Far * Near / (Near - Far);
  return m;
}

struct TV3 {
  double X, Y, Z;
};
TV3 Sub(TV3 A, TV3 B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TV3 Cross(TV3 A, TV3 B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }
double Dot(TV3 A, TV3 B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TV3 Unit(TV3 A) {
  const double l = std::sqrt(Dot(A, A));
  return {A.X / l, A.Y / l, A.Z / l};
}

// Builds the matrix gluLookAt gives: rows s, u and -f turn world axes into eye axes with the eye
// looking down -Z, and the last column moves Eye to the origin; Up must not be parallel to Centre
// - Eye, or s has no length.
TMatrix LookAt(TV3 Eye, TV3 Centre, TV3 Up) {
  const TV3 f = Unit(Sub(Centre, Eye));
  const TV3 s = Unit(Cross(f, Up));
  const TV3 u = Cross(s, f);
  TMatrix m{};
  m[0] = s.X, m[4] = s.Y, m[8] = s.Z;
  m[1] = u.X, m[5] = u.Y, m[9] = u.Z;
  m[2] = -f.X, m[6] = -f.Y, m[10] = -f.Z;
  m[12] = -Dot(s, Eye);
  m[13] = -Dot(u, Eye);
  m[14] = Dot(f, Eye);
  m[15] = 1.0;
  return m;
}

// glGetDoublev writes the sixteen values in column-major order, the same layout TMatrix uses, from
// whichever context is current.
TMatrix Current(GLenum Which) {
  TMatrix m{};
  glGetDoublev(Which, m.data());
  return m;
}

// OpenGL keeps its matrices in 32-bit floats.
void ExpectNear(const TMatrix& Actual, const TMatrix& Expected) {
  // The tolerance grows with the expected value, so an element near -2.0067 may be off by about
  // 3e-5, room for float rounding in the driver.
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(Actual[i], Expected[i], 1e-5 * (1.0 + std::abs(Expected[i]))) << "element " << i;
  }
}

// Eye at (0, 20, 120) looking at (0, 30, 0) with Y up; the tests expect ResizeView to leave
// exactly this modelview matrix.
const TMatrix kCamera = LookAt({0, 20, 120}, {0, 30, 0}, {0, 1, 0});

// Puts something else on both matrices, and another matrix mode, so that
// ResizeView is seen to replace rather than multiply.
void Disturb() {
  // A scale by (2, 3, 4) with a translation (5, 6, 7), so any product with it differs from a plain
  // load; ending in GL_TEXTURE checks that ResizeView chooses the modelview mode itself.
  const GLdouble junk[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(junk);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(junk);
  glMatrixMode(GL_TEXTURE);
}

class GlContext : public ::testing::Test {
 protected:
  // Skips without a display; otherwise the window with its pixel format must exist before
  // CreateContext, and every later assertion stops the test on failure. Because started is static,
  // SDL_Init runs once, and a failure there fails every later test too.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (scripts/test.sh runs Xvfb)";
    // SDL stays initialised to the end of the process: SDL_Quit would close
    // the display and make Mesa unload its driver while allocations of the
    // driver are alive, which the leak checker then cannot attribute.
    static const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(started) << SDL_GetError();
    // The size matches the 870x612 used by ResizeView below; hidden, so nothing is shown.
    Window = CreateWindowWithPixelFormat("gl_context_tests", 0, 0, 870, 612, SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    ASSERT_NE(SDL_GetWindowFlags(Window) & SDL_WINDOW_OPENGL, 0u) << "no OpenGL pixel format offered";
    ASSERT_TRUE(CreateContext(Window));
    ASSERT_TRUE(HasContext());
    ASSERT_FALSE(ContextFailed());
  }
  // Also runs after DestroyContextLeavesNoContextCurrent has already destroyed the context, so
  // DestroyContext is called there a second time with no context; the context goes before its
  // window.
  void TearDown() override {
    DestroyContext();
    if (Window != nullptr) SDL_DestroyWindow(Window);
  }
  // The first test expects it to hold no messages after SetUp.
  TMessageRecorder Messages;
  SDL_Window* Window = nullptr;
};

TEST_F(GlContext, ThePixelFormatIsDoubleBufferedRgbWithADepthBuffer) {
  EXPECT_TRUE(Messages.Messages.empty());
  int doubleBuffer = 0, red = 0, green = 0, blue = 0;
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
  EXPECT_EQ(doubleBuffer, 1);
  EXPECT_GE(red, 8);
  EXPECT_GE(green, 8);
  EXPECT_GE(blue, 8);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(ContextDepthBits(), depth);
  EXPECT_GE(depth, 16);
  EXPECT_GE(depth, RequestedDepthBits());
  // The request falls back from 32 bits only where 32 are not offered.
  EXPECT_TRUE(RequestedDepthBits() == 32 || RequestedDepthBits() == 24 || RequestedDepthBits() == 16);
  // Printed and recorded as test properties so the format a given machine offered shows in the
  // output and the report.
  std::cout << "Pixel format: asked for " << RequestedDepthBits() << " depth bits, got " << depth << "; colour "
            << red << "/" << green << "/" << blue << "; renderer " << glGetString(GL_RENDERER) << ", "
            << glGetString(GL_VERSION) << "\n";
  RecordProperty("DepthBitsRequested", RequestedDepthBits());
  RecordProperty("DepthBits", depth);
}

TEST_F(GlContext, InitGLSetTheFixedState) {
  GLfloat clear[4] = {1, 1, 1, 1};
  // Filled with ones first, so a query that wrote nothing cannot pass as a black clear colour.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(clear[2], 0.0f);
  EXPECT_EQ(clear[3], 0.0f);
  GLint value = 0;
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  GLdouble depthClear = 0;
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depthClear);
  EXPECT_EQ(depthClear, 1.0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  // Lighting is the window's business (FormShow), not the context's.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlContext, ResizeView870x612SetsViewportPerspectiveAndCamera) {
  Disturb();
  ResizeView(870, 612);
  GLint viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 870, 612}));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  // The aspect is taken in float, 870 / 612 is about 1.4216, with the near plane at 1 and the far
  // plane at 300.
  ExpectNear(Current(GL_PROJECTION_MATRIX), Perspective(45.0, 870.0f / 612.0f, 1.0, 300.0));
  ExpectNear(Current(GL_MODELVIEW_MATRIX), kCamera);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A zero side would make the aspect infinite or undefined; both a zero width and height and a zero
// height alone give an aspect of 1, while the viewport still gets the zero side.
TEST_F(GlContext, ResizeViewWithAZeroSideUsesAnAspectOf1) {
  Disturb();
  ResizeView(0, 0);
  GLint viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 0, 0}));
  ExpectNear(Current(GL_PROJECTION_MATRIX), Perspective(45.0, 1.0, 1.0, 300.0));
  ExpectNear(Current(GL_MODELVIEW_MATRIX), kCamera);

  Disturb();
  ResizeView(800, 0);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 800, 0}));
  ExpectNear(Current(GL_PROJECTION_MATRIX), Perspective(45.0, 1.0, 1.0, 300.0));
  ExpectNear(Current(GL_MODELVIEW_MATRIX), kCamera);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlContext, TheCameraLooksAtTheCentreOfTheView) {
  ResizeView(870, 612);
  // The centre (0, 30, 0) lands in the middle of the viewport, the eye's
  // depth inside the clip volume.
  const auto project = [](double X, double Y, double Z) {
    // Multiplies the point by modelview then projection, indexing column-major as m[column * 4 +
    // row], and divides by w to give normalised device coordinates.
    const TMatrix p = Current(GL_PROJECTION_MATRIX), m = Current(GL_MODELVIEW_MATRIX);
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = m[r] * X + m[4 + r] * Y + m[8 + r] * Z + m[12 + r];
    for (int r = 0; r < 4; ++r) clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
    return std::array<double, 3>{clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
  };
  const auto centre = project(0, 30, 0);
  EXPECT_NEAR(centre[0], 0.0, 1e-6);
  EXPECT_NEAR(centre[1], 0.0, 1e-6);
  EXPECT_LT(std::abs(centre[2]), 1.0);
  // Along the line of sight the clip volume runs from 1 to 300 units.
  const double length = std::sqrt(10.0 * 10.0 + 120.0 * 120.0);
  const auto along = [&](double Distance) {
    return project(0, 20 + 10 / length * Distance, 120 - 120 / length * Distance)[2];
  };
  EXPECT_LT(along(299), 1.0);
  EXPECT_GT(along(301), 1.0);
  EXPECT_LT(along(0.99), -1.0);
  EXPECT_GT(along(1.01), -1.0);
}

TEST_F(GlContext, ClearViewClearsToBlack) {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  InitGL();
  ResizeView(870, 612);
  ClearView();
  // Filled with 0xAB so unread bytes fail; the 16x16 block from (427, 298) is centred on (435,
  // 306), the middle of 870x612, read from the back buffer before the swap; alpha is not checked.
  std::vector<unsigned char> pixels(16 * 16 * 4, 0xAB);
  glReadBuffer(GL_BACK);
  glReadPixels(427, 298, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(pixels[i], 0);
    ASSERT_EQ(pixels[i + 1], 0);
    ASSERT_EQ(pixels[i + 2], 0);
  }
  EXPECT_TRUE(SwapView());
}

// With no context current, SwapView reports failure and ContextDepthBits falls to 0.
TEST_F(GlContext, DestroyContextLeavesNoContextCurrent) {
  EXPECT_EQ(SDL_GL_GetCurrentContext() != nullptr, true);
  DestroyContext();
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_FALSE(HasContext());
  EXPECT_FALSE(SwapView());
  EXPECT_EQ(ContextDepthBits(), 0);
}

}  // namespace
