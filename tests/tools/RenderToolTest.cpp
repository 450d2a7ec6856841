// render3ds run as a program with no display: it writes a PNG of the view's
// size with the model drawn as the viewer draws it, loads textures from the
// model's folder, puts the picture where the caller's working directory
// says, and on any failure writes nothing and says why on standard error.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <string>

#include "ChunkWriter.h"
#include "PngFile.h"
#include "TinyBmp.h"
#include "ToolRun.h"

namespace {

using namespace chunkwriter;

// No display, Mesa's software rasteriser.
constexpr const char* kHeadless = "-u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1";

// One triangle standing upright where the camera looks, in the material
// Name: x from -40 to 40 and height 0 to 60 in the view.
Bytes Triangle(const std::string& Material) {
  return NamedObject("tri", {Chunk(0x4100, {VertexList({-40, 0, 0, 40, 0, 0, 0, 0, 60}),
                                            FaceList({0, 1, 2}, {MaterialGroup(Material, {0})}),
                                            TexCoordList({0, 0, 1, 0, 0.5f, 1})})});
}

Bytes RedTriangle() {
  return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Red")), Chunk(0xA010, {Color24(255, 0, 0)}),
                                  Chunk(0xA020, {Color24(255, 0, 0)})}),
                   Triangle("Red")});
}

Bytes TexturedTriangle() {
  return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Tex")), Chunk(0xA010, {Color24(255, 255, 255)}),
                                  Chunk(0xA020, {Color24(255, 255, 255)}),
                                  Chunk(0xA200, {Chunk(0xA300, Str("tex.bmp"))})}),
                   Triangle("Tex")});
}

struct TPixel {
  int R, G, B;
};

TPixel At(const TRgbImage& Image, int X, int Y) {
  const size_t at = (static_cast<size_t>(Y) * static_cast<size_t>(Image.Width) + static_cast<size_t>(X)) * 3;
  return {Image.Pixels[at], Image.Pixels[at + 1], Image.Pixels[at + 2]};
}

class RenderTool : public toolrun::TToolTest {
 protected:
  // Runs render3ds without a display; Image holds the picture when one was
  // written to Output.
  toolrun::TRun Render(const std::string& Arguments, const std::string& Output, const std::string& Where = "") {
    const std::string environment = (Where.empty() ? "" : "-C '" + Where + "' ") + kHeadless;
    const toolrun::TRun run = toolrun::Run(RENDER3DS_PATH, Arguments, environment);
    Written = ::access(Output.c_str(), F_OK) == 0;
    Image = {};
    if (Written) {
      std::string error;
      EXPECT_TRUE(ReadPng(Output, Image, error)) << error;
    }
    return run;
  }
  bool Written = false;
  TRgbImage Image;
};

TEST_F(RenderTool, DrawsTheModelWithoutADisplay) {
  const std::string model = Write("red.3ds", RedTriangle());
  const std::string out = Folder + "/red.png";
  const toolrun::TRun run = Render("'" + model + "' -o '" + out + "' --size 64x48", out);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error, "");
  ASSERT_TRUE(Written);
  ASSERT_EQ(Image.Width, 64);
  ASSERT_EQ(Image.Height, 48);
  // Red where the triangle stands, black around it: the camera looks at its
  // middle, and nothing reaches the picture's corners.
  const TPixel middle = At(Image, 32, 24);
  EXPECT_GT(middle.R, 0);
  EXPECT_EQ(middle.G, 0);
  EXPECT_EQ(middle.B, 0);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const TPixel corner = At(Image, x, y);
    EXPECT_EQ(corner.R + corner.G + corner.B, 0);
  }
  // The picture's top is the view's top: the triangle's apex points up, so
  // the row under the apex is lit in the middle only near the bottom.
  int litTop = 0, litBottom = 0;
  for (int x = 0; x < 64; ++x) {
    litTop += At(Image, x, 12).R > 0;
    litBottom += At(Image, x, 36).R > 0;
  }
  EXPECT_LT(litTop, litBottom);
}

TEST_F(RenderTool, DefaultSizeIsTheViewersWindow) {
  const std::string model = Write("empty.3ds", Model3ds({}));
  const std::string out = Folder + "/empty.png";
  const toolrun::TRun run = Render("'" + model + "' -o '" + out + "'", out);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  ASSERT_TRUE(Written);
  EXPECT_EQ(Image.Width, 870);
  EXPECT_EQ(Image.Height, 612);
  // An empty model shows the clear colour only.
  EXPECT_EQ(Image.Pixels, std::vector<uint8_t>(870 * 612 * 3, 0));
}

TEST_F(RenderTool, TexturesComeFromTheModelsFolderAndThePictureFromTheCallers) {
  ASSERT_EQ(std::system(("mkdir '" + Folder + "/models'").c_str()), 0);
  Write("models/textured.3ds", TexturedTriangle());
  Write("models/tex.bmp", TinyBmp());
  const toolrun::TRun run = Render("models/textured.3ds -o picture.png --size 64x48", Folder + "/picture.png", Folder);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error, "");  // the texture was found
  ASSERT_TRUE(Written);
  EXPECT_NE(::access((Folder + "/models/picture.png").c_str(), F_OK), 0);
  // The texel's colour, lit: more red than green, more green than blue.
  const TPixel middle = At(Image, 32, 24);
  EXPECT_GT(middle.R, middle.G);
  EXPECT_GT(middle.G, middle.B);
  EXPECT_GT(middle.B, 0);
}

TEST_F(RenderTool, MessagesGoToStandardErrorAndTheFrameIsStillWritten) {
  const std::string model = Write("textured.3ds", TexturedTriangle());  // tex.bmp is missing
  const std::string out = Folder + "/picture.png";
  const toolrun::TRun run = Render("'" + model + "' -o '" + out + "' --size 32x24", out);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_TRUE(Written);
  EXPECT_NE(run.Error.find("tex.bmp"), std::string::npos) << run.Error;
}

TEST_F(RenderTool, FailuresWriteNothingAndSayWhy) {
  const std::string good = Write("good.3ds", RedTriangle());
  const std::string notModel = Write("picture.bmp", TinyBmp());
  const std::string out = Folder + "/out.png";
  const std::string to = " -o '" + out + "'";
  struct Row {
    const char* name;
    std::string arguments;
    int status;
    const char* error;  // start of standard error
  };
  const Row rows[] = {
      {"missing file", "'" + Folder + "/missing.3ds'" + to, 1, "render3ds: cannot open "},
      {"missing folder", "'" + Folder + "/none/missing.3ds'" + to, 1, "render3ds: cannot open "},
      {"not a model", "'" + notModel + "'" + to, 1, "render3ds: "},
      {"output folder missing", "'" + good + "' -o '" + Folder + "/none/out.png'", 1, "render3ds: cannot write "},
      {"no output", "'" + good + "'", 2, "usage: render3ds"},
      {"-o without a name", "'" + good + "' -o", 2, "usage: render3ds"},
      {"no file", to, 2, "usage: render3ds"},
      {"two files", "'" + good + "' '" + good + "'" + to, 2, "usage: render3ds"},
      {"unknown option", "--fast '" + good + "'" + to, 2, "usage: render3ds"},
      {"size zero", "'" + good + "'" + to + " --size 0x10", 2, "usage: render3ds"},
      {"size without height", "'" + good + "'" + to + " --size 10x", 2, "usage: render3ds"},
      {"size with junk", "'" + good + "'" + to + " --size 10x10y", 2, "usage: render3ds"},
      {"size too large", "'" + good + "'" + to + " --size 100000x10", 2, "usage: render3ds"},
      {"negative size", "'" + good + "'" + to + " --size -5x10", 2, "usage: render3ds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const toolrun::TRun run = Render(row.arguments, out);
    EXPECT_EQ(run.Exit, row.status);
    EXPECT_EQ(run.Error.rfind(row.error, 0), 0u) << run.Error;
    EXPECT_FALSE(Written);
    EXPECT_EQ(run.Output, "");
  }
}

}  // namespace
