// render3ds on the files real programs write: --fit frames what the faces
// draw from a three-quarter view, whatever far or broken vertices the file
// keeps; --authored reads a material standing first in the editor and names
// padded after their NUL; --background chooses the picture's background, with
// transparency; a file with nothing to draw gets no picture.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <limits>
#include <string>
#include <vector>

#include "ChunkWriter.h"
#include "PngFile.h"
#include "ToolRun.h"

namespace {

using namespace chunkwriter;

constexpr const char* kHeadless = "-u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1";
const float kNan = std::numeric_limits<float>::quiet_NaN();

Bytes RedMaterial(const Bytes& Name = Str("Red")) {
  return Chunk(0xAFFF, {Chunk(0xA000, Name), Chunk(0xA010, {Color24(255, 0, 0)}), Chunk(0xA020, {Color24(255, 0, 0)})});
}

// One object of the given vertices (the file's Z-up axes) and faces, in the
// material Red.
Bytes Object(const std::vector<float>& Xyz, const std::vector<uint16_t>& Faces) {
  std::vector<uint16_t> all;
  for (uint16_t f = 0; f < Faces.size() / 3; ++f) all.push_back(f);
  return NamedObject("obj", {Chunk(0x4100, {VertexList(Xyz), FaceList(Faces, {MaterialGroup("Red", all)})})});
}

// An editor chunk holding Children only, without the mesh version in front.
Bytes EditorOf(std::initializer_list<Bytes> Children) {
  return Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, Cat(Children))});
}

// A square floor of side 40 in the file's XY plane: horizontal in the view.
const std::vector<float> kFloor = {-20, -20, 0, 20, -20, 0, 20, 20, 0, -20, 20, 0};
const std::vector<uint16_t> kFloorFaces = {0, 1, 2, 0, 2, 3};
// An upright triangle.
const std::vector<float> kTriangle = {-10, 0, 0, 10, 0, 0, 0, 0, 15};

class RenderView : public toolrun::TToolTest {
 protected:
  toolrun::TRun Render(const std::string& Model, const std::string& Options) {
    Output = Folder + "/out.png";
    std::remove(Output.c_str());
    const toolrun::TRun run =
        toolrun::Run(RENDER3DS_PATH, "'" + Model + "' -o '" + Output + "' --size 120x90 " + Options, kHeadless);
    Picture = {};
    std::string error;
    if (::access(Output.c_str(), F_OK) == 0) {
      EXPECT_TRUE(ReadPng(Output, Picture, error)) << error;
    }
    return run;
  }
  // Share of the pixels that differ from the corner's (the background).
  double Covered() const {
    size_t differ = 0;
    const std::vector<uint8_t>& p = Picture.Pixels;
    for (size_t i = 0; i + 3 < p.size(); i += 4) {
      differ += p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2] || p[i + 3] != p[3] ? 1 : 0;
    }
    return p.empty() ? 0 : static_cast<double>(differ) / static_cast<double>(p.size() / 4);
  }
  // Share of the pixels whose red channel is at least 128 and whose green is
  // below 64: the Red material lit.
  double RedShare() const {
    size_t red = 0;
    const std::vector<uint8_t>& p = Picture.Pixels;
    for (size_t i = 0; i + 3 < p.size(); i += 4) red += p[i] >= 128 && p[i + 1] < 64 ? 1 : 0;
    return p.empty() ? 0 : static_cast<double>(red) / static_cast<double>(p.size() / 4);
  }
  std::string Output;
  TRgbaImage Picture;
};

TEST_F(RenderView, FarAndBrokenVerticesNoFaceDrawsLeaveThePictureAsItIs) {
  const std::string plain = Write("plain.3ds", Model3ds({RedMaterial(), Object(kTriangle, {0, 1, 2})}));
  // The same triangle with vertices at 1e11 and NaN that no face uses, and
  // one that only a face naming a missing vertex uses.
  std::vector<float> far = kTriangle;
  far.insert(far.end(), {1e11f, 1e11f, 0, kNan, 0, 0, -1e11f, 3, 4});
  const std::string model = Write("far.3ds", Model3ds({RedMaterial(), Object(far, {0, 1, 2, 2, 5, 40})}));
  ASSERT_EQ(Render(plain, "--fit --authored").Exit, 0);
  const std::vector<uint8_t> wanted = Picture.Pixels;
  EXPECT_GT(Covered(), 0.1);
  const toolrun::TRun run = Render(model, "--fit --authored");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_TRUE(Picture.Pixels == wanted);
}

TEST_F(RenderView, AFlatModelIsSeenFromAboveAtFitAndAsALineFromTheFront) {
  const std::string floor = Write("floor.3ds", Model3ds({RedMaterial(), Object(kFloor, kFloorFaces)}));
  ASSERT_EQ(Render(floor, "--fit").Exit, 0);
  EXPECT_GT(RedShare(), 0.15);
  const std::vector<uint8_t> fit = Picture.Pixels;
  ASSERT_EQ(Render(floor, "--view 35,25").Exit, 0);
  EXPECT_TRUE(Picture.Pixels == fit) << "--view 35,25 is --fit's own view";
  ASSERT_EQ(Render(floor, "--view 0,0").Exit, 0);
  EXPECT_LT(Covered(), 0.02) << "from the front a floor is a line";
}

TEST_F(RenderView, AuthoredReadsAMaterialStandingFirstAndPaddedNames) {
  // The material's name field: "Red", its NUL, and filler.
  Bytes padded = Str("Red");
  padded.insert(padded.end(), 12, 0xCD);
  const std::string first = Write("first.3ds", EditorOf({RedMaterial(), Object(kTriangle, {0, 1, 2})}));
  const std::string filler = Write("padded.3ds", Model3ds({RedMaterial(padded), Object(kTriangle, {0, 1, 2})}));
  const std::string object = Write("object.3ds", EditorOf({Object(kTriangle, {0, 1, 2})}));
  for (const std::string& model : {first, filler}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(Render(model, "--fit --authored").Exit, 0);
    EXPECT_GT(RedShare(), 0.1);
    // The viewer's own load and drawing stay as they were: the material is
    // not found, and the triangle keeps a new object's black.
    ASSERT_EQ(Render(model, "--fit --background 0,0,255").Exit, 0);
    EXPECT_GT(Covered(), 0.1);
    EXPECT_EQ(RedShare(), 0);
  }
  // The only object standing first: drawn when authored, and for the
  // viewer's load the file holds nothing to draw.
  ASSERT_EQ(Render(object, "--fit --authored").Exit, 0);
  EXPECT_GT(Covered(), 0.1);
  EXPECT_EQ(Render(object, "--fit").Exit, 1);
}

TEST_F(RenderView, TheBackgroundIsChosenAndMayBeTransparent) {
  // A red triangle and, beside it, one half transparent.
  Bytes glass = Chunk(0xAFFF, {Chunk(0xA000, Str("Glass")), Chunk(0xA020, {Color24(0, 0, 255)}),
                               Chunk(0xA050, {PercentInt(50)})});
  const Bytes pane = NamedObject("pane", {Chunk(0x4100, {VertexList({20, 0, 0, 40, 0, 0, 30, 0, 15}),
                                                         FaceList({0, 1, 2}, {MaterialGroup("Glass", {0})})})});
  const std::string model = Write("two.3ds", Model3ds({RedMaterial(), glass, Object(kTriangle, {0, 1, 2}), pane}));

  ASSERT_EQ(Render(model, "--fit --authored --background 0,128,255").Exit, 0);
  EXPECT_EQ(Picture.Pixels[0], 0);
  EXPECT_EQ(Picture.Pixels[1], 128);
  EXPECT_EQ(Picture.Pixels[2], 255);
  EXPECT_EQ(Picture.Pixels[3], 255);

  ASSERT_EQ(Render(model, "--fit --authored --background 255,255,255,0").Exit, 0);
  size_t clear = 0, opaque = 0, partial = 0;
  for (size_t i = 3; i < Picture.Pixels.size(); i += 4) {
    const uint8_t alpha = Picture.Pixels[i];
    (alpha == 0 ? clear : alpha == 255 ? opaque : partial) += 1;
  }
  const double pixels = 120.0 * 90.0;
  EXPECT_GT(clear / pixels, 0.3);
  EXPECT_GT(opaque / pixels, 0.03);  // the red triangle
  EXPECT_GT(partial / pixels, 0.02);  // the glass over nothing
  // The glass lets half the background through, whatever that background is.
  for (size_t i = 3; i < Picture.Pixels.size(); i += 4) {
    if (Picture.Pixels[i] == 0 || Picture.Pixels[i] == 255) continue;
    EXPECT_NEAR(Picture.Pixels[i], 128, 3);
    EXPECT_LT(Picture.Pixels[i - 3], 40) << "the glass is blue, not the white background";
    break;
  }
}

TEST_F(RenderView, BadBackgroundsGetAClearMessage) {
  const std::string model = Write("tri.3ds", Model3ds({RedMaterial(), Object(kTriangle, {0, 1, 2})}));
  for (const char* value : {"1,2", "1,2,3,4,5", "256,0,0", "-1,0,0", "a,b,c", "1,2,3,", "1,,3", ""}) {
    SCOPED_TRACE(value);
    const toolrun::TRun run = Render(model, std::string("--background '") + value + "'");
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Error.rfind(std::string("render3ds: --background ") + value, 0), 0u) << run.Error;
    EXPECT_TRUE(Picture.Pixels.empty());
  }
}

// A file from which nothing can be drawn gets no picture, alone or in a batch.
TEST_F(RenderView, NothingToDrawIsAFailureThatWritesNothing) {
  struct Row {
    const char* Case;
    Bytes File;
  };
  const Row rows[] = {
      {"an empty main chunk", Chunk(0x4D4D, Bytes{})},
      {"a main chunk of filler", ChunkWithLength(0x4D4D, 4000, Bytes(40, 0xEE))},
      {"materials only", Model3ds({RedMaterial()})},
      {"faces naming missing vertices", Model3ds({Object(kTriangle, {0, 1, 7})})},
      {"no finite corner", Model3ds({Object({kNan, 0, 0, 1, kNan, 0, 0, 0, kNan}, {0, 1, 2})})},
      {"a collapsed object", Model3ds({Object({4, 4, 4, 4, 4, 4, 4, 4, 4, 1, 2, 3}, {0, 1, 2, 0, 1, 3})})},
      {"an object without faces", Model3ds({NamedObject("dots", {Chunk(0x4100, {VertexList(kTriangle)})})})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    const std::string model = Write("empty.3ds", row.File);
    for (const char* options : {"", "--fit --authored"}) {
      const toolrun::TRun run = Render(model, options);
      EXPECT_EQ(run.Exit, 1);
      EXPECT_NE(run.Error.find("holds nothing to draw"), std::string::npos) << run.Error;
      EXPECT_TRUE(Picture.Pixels.empty());
    }
  }
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/in'").c_str()), 0);
  Write("in/empty.3ds", Model3ds({RedMaterial()}));
  Write("in/tri.3ds", Model3ds({RedMaterial(), Object(kTriangle, {0, 1, 2})}));
  const toolrun::TRun batch =
      toolrun::Run(RENDER3DS_PATH, "'" + Folder + "/in' -o '" + Folder + "/out' --size 16x16 --jobs 1", kHeadless);
  EXPECT_EQ(batch.Exit, 1);
  EXPECT_NE(batch.Error.find("render3ds: 1 of 2 files failed"), std::string::npos) << batch.Error;
  EXPECT_NE(batch.Error.find("empty.3ds: FAILED: "), std::string::npos) << batch.Error;
  EXPECT_EQ(::access((Folder + "/out/tri.png").c_str(), F_OK), 0);
  EXPECT_NE(::access((Folder + "/out/empty.png").c_str(), F_OK), 0);
}

}  // namespace
