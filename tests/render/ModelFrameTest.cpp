// Frames of a model drawn by Mesa with the viewer's view and light 0, read
// back pixel by pixel: materials light faces in their diffuse colour, textures
// show, and an empty model leaves the frame black.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "HiddenGlWindow.h"
#include "Textures.h"
#include "UglContext.h"
#include "Unit3DS.h"

namespace {

using hiddengl::Near;
using hiddengl::TPixel;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The pixels of the back buffer, bottom row first.
struct TFrame {
  std::vector<uint8_t> Rgba;
  TPixel At(int X, int Y) const {
    const size_t at = (static_cast<size_t>(Y) * kWidth + static_cast<size_t>(X)) * 4;
    return {Rgba[at], Rgba[at + 1], Rgba[at + 2]};
  }
  bool AllBlack() const {
    for (size_t i = 0; i < Rgba.size(); i += 4) {
      if (Rgba[i] != 0 || Rgba[i + 1] != 0 || Rgba[i + 2] != 0) return false;
    }
    return true;
  }
};

class ModelFrame : public ::testing::Test {
 protected:
  // One hidden window and context for the whole suite, set up as the viewer
  // does: fixed state, view for the window's size, light 0 and lighting.
  static void SetUpTestSuite() { Window.Open("frames", kWidth, kHeight); }
  static void TearDownTestSuite() { Window.Close(); }
  void SetUp() override {
    if (!hiddengl::HasDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Window.Ready()) << "no OpenGL context: " << SDL_GetError();
    ResizeView(kWidth, kHeight);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
  }
  void TearDown() override {
    Model.reset();  // objects delete their texture names: the context must be current
    if (Window.Ready()) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }

  // One frame as the viewer renders it, read back before it is presented.
  TFrame Render() {
    ClearView();
    Model->Draw();
    glFinish();
    TFrame frame;
    frame.Rgba = hiddengl::ReadBackBuffer(kWidth, kHeight);
    SwapView();
    return frame;
  }

  static TPixel PixelAt(const TFrame& Frame, double X, double Y) {
    int px = 0, py = 0;
    hiddengl::Project(X, Y, 0, px, py);
    return Frame.At(px, py);
  }

  // A flat mesh in the plane z = 0, facing the camera, with the normals
  // of that plane; texture u runs with x and v with y across each face.
  T3DObject* AddFlatObject(std::vector<TVec3f> Corners, std::vector<TFace3> Faces) {
    T3DObject* object = Model->AddObject();
    object->Vertices = std::move(Corners);
    object->Faces = std::move(Faces);
    object->VertexCount = static_cast<int32_t>(object->Vertices.size());
    object->FaceCount = static_cast<int32_t>(object->Faces.size());
    object->Normals.assign(object->Vertices.size(), TVec3f{0, 0, 1});
    return object;
  }
  T3DObject* AddTriangle() { return AddFlatObject({{-30, 5, 0}, {30, 5, 0}, {0, 55, 0}}, {{0, 1, 2}}); }
  // The square x, y in -20..20, 10..50, u = 0 at its left edge and 1 at its right.
  T3DObject* AddSquare() {
    T3DObject* object = AddFlatObject({{-20, 10, 0}, {20, 10, 0}, {20, 50, 0}, {-20, 50, 0}}, {{0, 1, 2}, {0, 2, 3}});
    object->TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    object->TexCoordCount = 4;
    return object;
  }

  static hiddengl::THiddenGlWindow Window;
  std::unique_ptr<T3DModel> Model = std::make_unique<T3DModel>();
};

hiddengl::THiddenGlWindow ModelFrame::Window;

// A 2 x 2 texture whose left column is red and right column blue.
uint32_t RedBlueTexture() {
  const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255,   // row 0
                            255, 0, 0, 255, 0, 0, 255, 255};  // row 1
  return UploadTexture(2, 2, GL_RGBA, pixels);
}

TEST_F(ModelFrame, LitFacesShowTheirDiffuseColour) {
  struct TCase {
    const char* Name;
    TRGBAColor Diffuse;
    TPixel Wanted;
  };
  // Light 0 shines from the viewer; the face's normal is nearly along it, so a
  // lit face shows almost its full diffuse colour. No ambient or emission.
  const TCase cases[] = {
      {"red", {1, 0, 0, 1}, {255, 0, 0}},
      {"blue", {0, 0, 1, 1}, {0, 0, 255}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}, {128, 128, 128}},
      {"fresh material: black", {0, 0, 0, 0}, {0, 0, 0}},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    Model = std::make_unique<T3DModel>();
    AddTriangle()->Material->Diffuse->Color = row.Diffuse;
    const TFrame frame = Render();
    EXPECT_TRUE(Near(PixelAt(frame, 0, 30), row.Wanted, 6));
    EXPECT_TRUE(Near(frame.At(2, 2), {0, 0, 0}, 0)) << "background";
  }
}

TEST_F(ModelFrame, FacesAfterABoxAreLitFromTheMaterial) {
  // The box leaves green current and must switch lighting on again; with a
  // texture that is switched off the corners send no colour of their own, so
  // a green face would mean lighting stayed off.
  T3DObject* object = AddTriangle();
  object->Material->Diffuse->Color = {0, 0, 1, 1};
  object->Material->HasTexture = true;
  object->Material->DisableTexture = true;
  object->TexCoords.assign(3, TTexCoord2f{});
  object->ShowBoundingBox = true;
  object->MaxPoint = {30, 55, 0};
  object->MinPoint = {-30, 5, 0};
  object->Size = {60, 50, 0};
  const TFrame frame = Render();
  EXPECT_TRUE(Near(PixelAt(frame, 0, 30), {0, 0, 255}, 6));
}

TEST_F(ModelFrame, TexturedFaceShowsTheTexture) {
  struct TCase {
    const char* Name;
    bool DisableTexture;
    TPixel Left;
    TPixel Right;
  };
  // White diffuse under GL_MODULATE: the lit texture colours; with the
  // texture switched off, the plain white face.
  const TCase cases[] = {
      {"texture on", false, {255, 0, 0}, {0, 0, 255}},
      {"texture switched off", true, {255, 255, 255}, {255, 255, 255}},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    Model = std::make_unique<T3DModel>();
    T3DObject* object = AddSquare();
    object->Material->Diffuse->Color = {1, 1, 1, 1};
    object->Material->TextureId = RedBlueTexture();
    object->Material->HasTexture = true;
    object->Material->DisableTexture = row.DisableTexture;
    glBindTexture(GL_TEXTURE_2D, 0);  // drawing must bind the texture itself
    const TFrame frame = Render();
    // x = -10 and 10 sample the texel centres u = 0.25 and 0.75.
    EXPECT_TRUE(Near(PixelAt(frame, -10, 30), row.Left, 12)) << "left";
    EXPECT_TRUE(Near(PixelAt(frame, 10, 30), row.Right, 12)) << "right";
  }
}

TEST_F(ModelFrame, EmptyModelShowsBlack) {
  AddTriangle()->Material->Diffuse->Color = {1, 1, 1, 1};
  ASSERT_FALSE(Render().AllBlack());
  Model = std::make_unique<T3DModel>();
  EXPECT_TRUE(Render().AllBlack());
}

TEST_F(ModelFrame, InvisibleObjectLeavesNoTrace) {
  T3DObject* object = AddTriangle();
  object->Material->Diffuse->Color = {1, 1, 1, 1};
  object->Visible = false;
  EXPECT_TRUE(Render().AllBlack());
}

}  // namespace
