// A real frame of the authored scene, drawn by Mesa with the viewer's view and
// light 0 and read back: one object of three materials shows each batch in
// its own colour (a face in no group in OpenGL's default grey), and a
// transparent object in front blends over the opaque one. Faces repeated
// later in their object are left out of the drawing with the same picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "HiddenGlWindow.h"
#include "SceneFixtures.h"
#include "UglContext.h"

namespace {

using namespace scenefixtures;
using hiddengl::Near;
using hiddengl::TPixel;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Quads in the view's axes, two faces each, counter-clockwise seen from the
// camera.
void AddQuad(std::vector<float>& Xyz, std::vector<uint16_t>& Faces, float X0, float X1, float Y0, float Y1, float Z) {
  const auto first = static_cast<uint16_t>(Xyz.size() / 3);
  Xyz.insert(Xyz.end(), {X0, Y0, Z, X1, Y0, Z, X1, Y1, Z, X0, Y1, Z});
  Faces.insert(Faces.end(), {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                             static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
}

// A panel of three quads at z = 0: red, green, and one in no group; a blue
// glass at z = 10 over the red one's right part and the green one's left.
Bytes PanelAndGlass() {
  std::vector<float> panel;
  std::vector<uint16_t> panelFaces;
  AddQuad(panel, panelFaces, -30, -10, 20, 40, 0);
  AddQuad(panel, panelFaces, -10, 10, 20, 40, 0);
  AddQuad(panel, panelFaces, 10, 30, 20, 40, 0);
  std::vector<float> glass;
  std::vector<uint16_t> glassFaces;
  AddQuad(glass, glassFaces, -25, 5, 25, 35, 10);
  // The glass comes first in the file: blending must not depend on that.
  return Model3ds({Material("Red", {Diffuse24(255, 0, 0)}), Material("Green", {Diffuse24(0, 255, 0)}),
                   Material("Glass", {Diffuse24(0, 0, 255), Transparency(50)}),
                   MeshObject("glass", glass, glassFaces, {MaterialGroup("Glass", {0, 1}), Smoothing({1, 1})}),
                   MeshObject("panel", panel, panelFaces,
                              {MaterialGroup("Red", {0, 1}), MaterialGroup("Green", {2, 3}), Smoothing({1, 1, 2, 2, 4, 4})})});
}

class SceneFrame : public SceneTest {
 protected:
  static void SetUpTestSuite() { Window.Open("scene", kWidth, kHeight); }
  static void TearDownTestSuite() { Window.Close(); }
  void SetUp() override {
    if (!hiddengl::HasDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Window.Ready()) << "no OpenGL context: " << SDL_GetError();
  }
  void TearDown() override {
    Model.Clear();  // texture names go while the context is current
    if (Window.Ready()) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }

  // The viewer's start-up and one frame of the authored scene.
  void Render(const TAuthoredScene& Scene) {
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    ResizeView(kWidth, kHeight);
    ClearView();
    Scene.Draw();
    glFinish();
    Rgba = hiddengl::ReadBackBuffer(kWidth, kHeight);
    SwapView();
  }
  // The pixel a point of the view's space lands on.
  TPixel At(double X, double Y, double Z) const {
    int wx = 0, wy = 0;
    hiddengl::Project(X, Y, Z, wx, wy);
    const size_t at = (static_cast<size_t>(wy) * kWidth + static_cast<size_t>(wx)) * 4;
    return {Rgba.at(at), Rgba.at(at + 1), Rgba.at(at + 2)};
  }

  static hiddengl::THiddenGlWindow Window;
  std::vector<uint8_t> Rgba;
};
hiddengl::THiddenGlWindow SceneFrame::Window;

TEST_F(SceneFrame, EachBatchInItsOwnColourAndGlassBlendedOverThem) {
  ASSERT_TRUE(Load(PanelAndGlass()));
  const TAuthoredScene scene = TAuthoredScene::Build(Model);
  Render(scene);
  // Lit nearly head-on by light 0: full diffuse, and 0.2 of ambient for the
  // default material (OpenGL's ambient 0.2 under the scene's 0.2).
  EXPECT_TRUE(Near(At(-28, 22, 0), {254, 0, 0}, 6)) << "red";
  EXPECT_TRUE(Near(At(8, 22, 0), {0, 254, 0}, 6)) << "green";
  EXPECT_TRUE(Near(At(20, 30, 0), {213, 213, 213}, 8)) << "default grey";
  // Half of the glass's blue over the red and the green.
  EXPECT_TRUE(Near(At(-20, 30, 10), {127, 0, 127}, 8)) << "glass over red";
  EXPECT_TRUE(Near(At(0, 30, 10), {0, 127, 127}, 8)) << "glass over green";
  EXPECT_TRUE(Near(At(0, 10, 0), {0, 0, 0}, 0)) << "background";
}

// A panel whose red quad is repeated, face for face, in a later green group,
// and a glass quad stacked twice: the later opaque copy is what the view
// shows, and both glass copies blend.
Bytes RepeatedFaces() {
  std::vector<float> panel;
  std::vector<uint16_t> faces;
  AddQuad(panel, faces, -30, -10, 20, 40, 0);
  AddQuad(panel, faces, -10, 10, 20, 40, 0);
  faces.insert(faces.end(), faces.begin(), faces.begin() + 6);
  std::vector<float> glass;
  std::vector<uint16_t> glassFaces;
  AddQuad(glass, glassFaces, -25, 5, 25, 35, 10);
  glassFaces.insert(glassFaces.end(), glassFaces.begin(), glassFaces.end());
  return Model3ds({Material("Red", {Diffuse24(255, 0, 0)}), Material("Green", {Diffuse24(0, 255, 0)}),
                   Material("Glass", {Diffuse24(0, 0, 255), Transparency(50)}),
                   MeshObject("panel", panel, faces,
                              {MaterialGroup("Red", {0, 1}), MaterialGroup("Green", {2, 3, 4, 5}),
                               Smoothing({1, 1, 1, 1, 1, 1})}),
                   MeshObject("glass", glass, glassFaces, {MaterialGroup("Glass", {0, 1, 2, 3}), Smoothing({1, 1, 1, 1})})});
}

TEST_F(SceneFrame, FacesRepeatedLaterAreLeftOutWithTheSamePicture) {
  ASSERT_TRUE(Load(RepeatedFaces()));
  TAuthoredScene scene = TAuthoredScene::Build(Model);
  Render(scene);
  const std::vector<uint8_t> everyFace = Rgba;
  const std::vector<uint32_t> indices = scene.Objects[0].Indices;
  scene.DropRepeatedFaces();
  // The red copy goes, the green ones stay in their batch; the scene's own
  // arrays are as they were, and the glass (blended) keeps both copies.
  const TSceneObject& panel = scene.Objects[0];
  EXPECT_EQ(panel.Indices, indices);
  ASSERT_EQ(panel.DrawnBatches.size(), 2u);
  EXPECT_EQ(panel.DrawnBatches[0].CornerCount, 0u);
  EXPECT_EQ(panel.DrawnBatches[1].CornerCount, 12u);
  EXPECT_EQ(panel.DrawnIndices, std::vector<uint32_t>(indices.begin() + 6, indices.end()));
  EXPECT_TRUE(scene.Objects[1].DrawnIndices.empty());
  Render(scene);
  EXPECT_EQ(Rgba, everyFace);
  EXPECT_TRUE(Near(At(-28, 22, 0), {0, 254, 0}, 6)) << "the later, green copy";
  // Two halves of the glass's blue: a quarter of the green remains.
  EXPECT_TRUE(Near(At(0, 30, 10), {0, 63, 191}, 8)) << "both glass copies";
  // An object that repeats nothing draws from its own arrays.
  ASSERT_TRUE(Load(PanelAndGlass()));
  TAuthoredScene plain = TAuthoredScene::Build(Model);
  plain.DropRepeatedFaces();
  for (const TSceneObject& object : plain.Objects) {
    EXPECT_TRUE(object.DrawnIndices.empty());
    EXPECT_TRUE(object.DrawnBatches.empty());
  }
}

}  // namespace
