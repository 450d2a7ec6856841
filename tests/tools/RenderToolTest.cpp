// render3ds run as a program with no display: it writes a PNG of the view's
// size with the model drawn as the viewer draws it, loads textures from the
// model's folder, puts the picture where the caller's working directory
// says, and on any failure writes nothing and says why on standard error.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <algorithm>
#include <sstream>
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
  const std::string model = Write("red.3ds", RedTriangle());
  const std::string out = Folder + "/red.png";
  const toolrun::TRun run = Render("'" + model + "' -o '" + out + "'", out);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  ASSERT_TRUE(Written);
  EXPECT_EQ(Image.Width, 870);
  EXPECT_EQ(Image.Height, 612);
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
      {"no output", "'" + good + "'", 2, "render3ds: "},
      {"-o without a name", "'" + good + "' -o", 2, "render3ds: "},
      {"no file", to, 2, "render3ds: "},
      {"two files", "'" + good + "' '" + good + "'" + to, 2, "render3ds: "},
      {"unknown option", "--fast '" + good + "'" + to, 2, "render3ds: "},
      {"size zero", "'" + good + "'" + to + " --size 0x10", 2, "render3ds: "},
      {"size without height", "'" + good + "'" + to + " --size 10x", 2, "render3ds: "},
      {"size with junk", "'" + good + "'" + to + " --size 10x10y", 2, "render3ds: "},
      {"size too large", "'" + good + "'" + to + " --size 100000x10", 2, "render3ds: "},
      {"negative size", "'" + good + "'" + to + " --size -5x10", 2, "render3ds: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const toolrun::TRun run = Render(row.arguments, out);
    EXPECT_EQ(run.Exit, row.status);
    EXPECT_EQ(run.Error.rfind(row.error, 0), 0u) << run.Error;
    if (row.status == 2) {
      EXPECT_NE(run.Error.find("usage: render3ds"), std::string::npos) << run.Error;
    }
    EXPECT_FALSE(Written);
    EXPECT_EQ(run.Output, "");
  }
}

// --- framing, batches, texture map folders and their confinement ---

// A triangle of side Scale whose corners lie around (X, Y, Z) of the file
// (Z up), in the material Red.
Bytes SmallRedTriangle(float X, float Y, float Z, float Scale) {
  return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Red")), Chunk(0xA010, {Color24(255, 0, 0)}),
                                  Chunk(0xA020, {Color24(255, 0, 0)})}),
                   NamedObject("tri", {Chunk(0x4100, {VertexList({X - Scale, Y, Z, X + Scale, Y, Z, X, Y, Z + Scale}),
                                                      FaceList({0, 1, 2}, {MaterialGroup("Red", {0})})})})});
}

// Share of the picture's pixels that are not black.
double Covered(const TRgbImage& Image) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < Image.Pixels.size(); i += 3) {
    lit += (Image.Pixels[i] | Image.Pixels[i + 1] | Image.Pixels[i + 2]) != 0 ? 1 : 0;
  }
  return Image.Pixels.empty() ? 0 : static_cast<double>(lit) / static_cast<double>(Image.Pixels.size() / 3);
}

TEST_F(RenderTool, FitShowsASpeckWholeAndLarge) {
  const std::string model = Write("speck.3ds", SmallRedTriangle(30, -5, 25, 0.2f));
  const std::string out = Folder + "/speck.png";
  ASSERT_EQ(Render("'" + model + "' -o '" + out + "' --size 160x120", out).Exit, 0);
  const double fixedView = Covered(Image);
  const toolrun::TRun run = Render("'" + model + "' -o '" + out + "' --size 160x120 --fit", out);
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_LT(fixedView, 0.002);
  EXPECT_GT(Covered(Image), 0.08);  // a triangle fills under half its circle
  // Whole: no lit pixel on the picture's border.
  for (int x = 0; x < Image.Width; ++x) {
    for (const int y : {0, Image.Height - 1}) {
      const TPixel p = At(Image, x, y);
      EXPECT_EQ(p.R + p.G + p.B, 0) << x << "," << y;
    }
  }
}

TEST_F(RenderTool, ViewTurnsTheFramedModel) {
  // Upright in the file's XZ plane: seen face-on from the front, edge-on
  // from the side.
  const std::string model = Write("wall.3ds", SmallRedTriangle(0, 0, 0, 10));
  const std::string out = Folder + "/wall.png";
  ASSERT_EQ(Render("'" + model + "' -o '" + out + "' --size 160x120 --view 0,0", out).Exit, 0);
  const double front = Covered(Image);
  ASSERT_EQ(Render("'" + model + "' -o '" + out + "' --size 160x120 --view 90,0", out).Exit, 0);
  EXPECT_GT(front, 0.08);
  EXPECT_LT(Covered(Image), 0.05);
}

TEST_F(RenderTool, FoldersGiveOnePictureEachAndABrokenFileIsReportedAndSkipped) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/in/sub' '" + Folder + "/other'").c_str()), 0);
  Write("in/one.3ds", RedTriangle());
  Write("in/TWO.3DS", RedTriangle());
  Write("in/broken.3ds", Raw("not a model at all"));
  Write("in/notes.txt", Raw("no model"));
  Write("in/sub/three.3ds", RedTriangle());
  Write("other/one.3ds", RedTriangle());  // the same name as in/one.3ds
  const std::string out = Folder + "/thumbs";
  const toolrun::TRun run =
      Render("'" + Folder + "/in' '" + Folder + "/other' -o '" + out + "' --size 32x24 --jobs 2", out + "/one.png");
  EXPECT_EQ(run.Exit, 1);
  for (const char* name : {"one.png", "TWO.png", "one-2.png"}) {
    EXPECT_EQ(::access((out + "/" + name).c_str(), F_OK), 0) << name;
  }
  EXPECT_NE(::access((out + "/broken.png").c_str(), F_OK), 0);
  EXPECT_NE(::access((out + "/three.png").c_str(), F_OK), 0) << "sub-folders only with --recursive";
  EXPECT_NE(::access((out + "/notes.png").c_str(), F_OK), 0);
  // Not a terminal: one line per file, the broken one saying so, and a count.
  EXPECT_EQ(std::count(run.Error.begin(), run.Error.end(), '\n'), 5) << run.Error;
  EXPECT_NE(run.Error.find("render3ds: 1 of 4 files failed\n"), std::string::npos) << run.Error;
  EXPECT_NE(run.Error.find("broken.3ds: FAILED: "), std::string::npos) << run.Error;
  EXPECT_NE(run.Error.find("is not a 3DS file"), std::string::npos) << run.Error;

  const toolrun::TRun deep = Render("'" + Folder + "/in' -o '" + out + "' --size 32x24 --recursive --jobs 1",
                                    out + "/three.png");
  EXPECT_EQ(deep.Exit, 1);
  EXPECT_TRUE(Written);
}

TEST_F(RenderTool, AllGoodFilesExitZero) {
  const std::string a = Write("a.3ds", RedTriangle());
  const std::string b = Write("b.3ds", RedTriangle());
  const toolrun::TRun run = Render("'" + a + "' '" + b + "' -o '" + Folder + "/out' --size 16x16", Folder + "/out/b.png");
  EXPECT_EQ(run.Exit, 0) << run.Error;
  EXPECT_TRUE(Written);
}

TEST_F(RenderTool, BadValuesGetAClearMessage) {
  const std::string good = Write("good.3ds", RedTriangle());
  const std::string file = "'" + good + "' -o '" + Folder + "/out.png' ";
  struct Row {
    std::string arguments;
    int status;
    std::string error;
  };
  const Row rows[] = {
      {file + "--view abc", 2, "render3ds: --view abc: give AZIMUTH,ELEVATION"},
      {file + "--view 10", 2, "render3ds: --view 10: give AZIMUTH,ELEVATION"},
      {file + "--view 1,2,3", 2, "render3ds: --view 1,2,3: give AZIMUTH,ELEVATION"},
      {file + "--view nan,0", 2, "render3ds: --view nan,0: give AZIMUTH,ELEVATION"},
      {file + "--view 0,95", 2, "render3ds: --view 0,95: the elevation"},
      {file + "--view", 2, "render3ds: --view needs a value"},
      {file + "--size 0x0", 2, "render3ds: --size 0x0: give WIDTHxHEIGHT"},
      {file + "--jobs 0", 2, "render3ds: --jobs 0: give a number of processes"},
      {file + "--jobs many", 2, "render3ds: --jobs many: give a number of processes"},
      {file + "--maps '" + Folder + "/none'", 2, "render3ds: --maps "},
      {"'" + good + "' '" + good + "' -o '" + Folder + "/out.png'", 2, "render3ds: -o "},
      {"'" + Folder + "/none' '" + good + "' -o '" + Folder + "/dir'", 1, "render3ds: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    const toolrun::TRun run = Render(row.arguments, Folder + "/out.png");
    EXPECT_EQ(run.Exit, row.status);
    EXPECT_EQ(run.Error.rfind(row.error, 0), 0u) << run.Error;
    EXPECT_FALSE(Written);
  }
  // The missing input is told and the other one is still drawn.
  EXPECT_EQ(::access((Folder + "/dir/good.png").c_str(), F_OK), 0);
}

// A model naming maps inside and outside its folder.
Bytes ModelWithMaps(const std::vector<std::string>& Maps) {
  Bytes editor = Chunk(0x3D3E, U32(3));
  for (size_t i = 0; i < Maps.size(); ++i) {
    Append(editor, Chunk(0xAFFF, {Chunk(0xA000, Str("M" + std::to_string(i))), Chunk(0xA010, {Color24(255, 255, 255)}),
                                  Chunk(0xA020, {Color24(255, 255, 255)}),
                                  Chunk(0xA200, {Chunk(0xA300, Str(Maps[i]))})}));
  }
  Append(editor, Triangle("M0"));
  return Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)});
}

TEST_F(RenderTool, MapsStayInsideTheModelsFoldersUnlessAllowed) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/private' '" + Folder + "/model/maps'").c_str()), 0);
  Write("private/scan.bmp", TinyBmp());
  Write("model/maps/stripes.bmp", TinyBmp());
  ASSERT_EQ(::symlink("../private/scan.bmp", (Folder + "/model/link.bmp").c_str()), 0);
  const std::string model = Write("model/stranger.3ds", ModelWithMaps({"maps\\stripes.bmp", Folder + "/private/scan.bmp",
                                                                        "..\\private\\scan.bmp", "../private/scan.bmp",
                                                                        "link.bmp"}));
  const std::string out = Folder + "/out.png";
  const toolrun::TRun confined = Render("'" + model + "' -o '" + out + "' --size 32x24", out);
  EXPECT_EQ(confined.Exit, 0);
  EXPECT_TRUE(Written);
  // Each name that leads out is not found, as a missing file is; the map
  // below the folder is loaded without a word.
  EXPECT_EQ(confined.Error.find("stripes"), std::string::npos) << confined.Error;
  for (const std::string& name :
       {Folder + "/private/scan.bmp", std::string("..\\private\\scan.bmp"), std::string("../private/scan.bmp"),
        std::string("link.bmp")}) {
    EXPECT_NE(confined.Error.find("Error opening " + name), std::string::npos) << name << "\n" << confined.Error;
  }
  const toolrun::TRun allowed = Render("'" + model + "' -o '" + out + "' --size 32x24 --allow-any-path", out);
  EXPECT_EQ(allowed.Exit, 0);
  EXPECT_EQ(allowed.Error, "");

  // What the program really opens, as the system sees it: nothing in the
  // private folder, whether by its own name or through the link.
  if (std::system("strace -f -qq -e trace=openat -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  const std::string trace = Folder + "/opens.txt";
  const toolrun::TRun traced = toolrun::Run("strace", "-f -qq -e trace=open,openat,openat2 -o '" + trace + "' '" +
                                                          RENDER3DS_PATH "' '" + model + "' -o '" + out +
                                                          "' --size 32x24",
                                            // The leak checker cannot run under a tracer.
                                            std::string(kHeadless) + " ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(traced.Exit, 0) << traced.Error;
  // Names refused by the kernel below the folder's handle (openat2's EXDEV)
  // were asked for but never opened: only the calls that gave a descriptor
  // count.
  std::string opens;
  std::istringstream lines(toolrun::ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("= -1 ") == std::string::npos) opens += line + "\n";
  }
  EXPECT_NE(opens.find("maps/stripes.bmp"), std::string::npos) << opens;
  EXPECT_EQ(opens.find("scan.bmp"), std::string::npos) << opens;
  EXPECT_EQ(opens.find("link.bmp"), std::string::npos) << opens;
}

TEST_F(RenderTool, AModelReachedThroughALinkIsDrawnWithTheMapsBesideIt) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/store' '" + Folder + "/desk'").c_str()), 0);
  Write("store/tex.bmp", TinyBmp());
  Write("store/textured.3ds", TexturedTriangle());
  ASSERT_EQ(::symlink("../store/textured.3ds", (Folder + "/desk/shortcut.3ds").c_str()), 0);
  const std::string out = Folder + "/out.png";
  const toolrun::TRun run = Render("'" + Folder + "/desk/shortcut.3ds' -o '" + out + "' --size 64x48", out);
  EXPECT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error, "");
  EXPECT_TRUE(Written);
}

TEST_F(RenderTool, MapsFoldersAreSearchedAfterTheModelsFolder) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/game/models' '" + Folder + "/game/textures'").c_str()), 0);
  Write("game/textures/TEX.BMP", TinyBmp());
  const std::string model = Write("game/models/textured.3ds", TexturedTriangle());
  const std::string out = Folder + "/out.png";
  const toolrun::TRun without = Render("'" + model + "' -o '" + out + "' --size 64x48", out);
  EXPECT_NE(without.Error.find("tex.bmp"), std::string::npos) << without.Error;
  const toolrun::TRun with =
      Render("'" + model + "' -o '" + out + "' --size 64x48 --maps '" + Folder + "/game/textures'", out);
  EXPECT_EQ(with.Exit, 0);
  EXPECT_EQ(with.Error, "");
  const TPixel middle = At(Image, 32, 24);
  EXPECT_GT(middle.R, middle.G);
  EXPECT_GT(middle.G, middle.B);
}

}  // namespace
