// convert3ds run as a program: its arguments and failures, maps confined to
// the model's folders, the Khronos validator's verdict on what it writes,
// and the converted sample in a real browser against render3ds's picture.
// The validator and the browser run under Node.js with the packages of
// tests/export/node (scripts/test.sh installs them); without them those
// tests are skipped and say why.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access(), symlink()

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "ExportFixtures.h"
#include "GlbCheck.h"
#include "PngFile.h"
#include "Silhouette.h"
#include "ToolRun.h"

namespace {

using namespace exportfixtures;
namespace fs = std::filesystem;

// Folder of the Node.js side of these tests: validate.mjs, view.mjs and node_modules, where
// NodeMissing looks for gltf-validator.
const std::string kNodeDir = V3DS_NODE_DIR;

// Wraps a path in single quotes so that a path with spaces stays one word of the command line that
// the tools and std::system are given.
std::string Quote(const std::string& Text) { return "'" + Text + "'"; }

// Why the Node.js checks cannot run here; empty when they can.
std::string NodeMissing() {
  // The output is thrown away; only the exit status counts. Node.js is checked first so the skip
  // message names the piece that is missing.
  if (std::system("node --version >/dev/null 2>&1") != 0) return "Node.js is not installed";
  // Only gltf-validator is looked for; its presence stands for every package of tests/export/node,
  // the browser's included.
  if (!fs::exists(kNodeDir + "/node_modules/gltf-validator")) {
    return "the npm packages are not installed: npm ci --prefix tests/export/node";
  }
  return {};
}

// Tests that run the built tools as programs; Write puts bytes under the scratch Folder and
// returns the path, which the tests then quote into arguments.
class ConvertTool : public toolrun::TToolTest {
 protected:
  // Runs the convert3ds binary at CONVERT3DS_PATH with Arguments as one string and returns its
  // exit code, stdout and stderr.
  toolrun::TRun Convert(const std::string& Arguments) { return toolrun::Run(CONVERT3DS_PATH, Arguments); }
  // The Khronos validator over Files; its report in Report.
  bool Valid(const std::vector<std::string>& Files, std::string& Report) {
    // All files go to validate.mjs in one run, so one bad file fails the whole call; stdout and
    // stderr are joined so a failure shows both.
    std::string arguments = Quote(kNodeDir + "/validate.mjs");
    for (const std::string& file : Files) arguments += " " + Quote(file);
    const toolrun::TRun run = toolrun::Run("node", arguments);
    Report = run.Output + run.Error;
    return run.Exit == 0;
  }
  // Uses EXPECT rather than ASSERT because it returns a value: on a parse failure the test goes on
  // with an empty model, and the size checks that follow fail as well.
  tinygltf::Model ReadGlb(const std::string& Path) {
    const std::string bytes = toolrun::ReadFile(Path);
    tinygltf::Model model;
    std::string error;
    EXPECT_TRUE(glbcheck::Parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), model, error)) << error;
    return model;
  }
};

TEST_F(ConvertTool, UsageErrorsExitWithTwo) {
  const std::string model = Write("m.3ds", Model3ds({Quad("q", 0, "none", false)}));
  // The six command lines: no arguments, input without -o, -o without input, an unknown option,
  // two inputs, and --jobs 0; each must exit 2 and print the usage text.
  for (const std::string& arguments : {std::string(""), Quote(model), "-o " + Quote(Folder + "/x.glb"),
                                       Quote(model) + " -o " + Quote(Folder + "/x.glb") + " --bogus",
                                       Quote(model) + " " + Quote(model) + " -o " + Quote(Folder + "/x.glb"),
                                       Quote(model) + " -o " + Quote(Folder + "/x.glb") + " --jobs 0"}) {
    const toolrun::TRun run = Convert(arguments);
    EXPECT_EQ(run.Exit, 2) << arguments;
    EXPECT_NE(run.Error.find("usage: convert3ds"), std::string::npos) << arguments;
  }
  // None of them may write x.glb, even the ones that name it.
  EXPECT_FALSE(fs::exists(Folder + "/x.glb"));
}

TEST_F(ConvertTool, AFileThatCannotBeReadWritesNothing) {
  // Eleven bytes of text, too short to be any chunk, so the loader must refuse the file.
  Write("not.3ds", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  for (const std::string& input : {Folder + "/missing.3ds", Folder + "/not.3ds"}) {
    const toolrun::TRun run = Convert(Quote(input) + " -o " + Quote(Folder + "/out.glb"));
    EXPECT_EQ(run.Exit, 1) << input;
    // The message must name the input file, whether it is missing or unreadable.
    EXPECT_NE(run.Error.find(fs::path(input).filename().string()), std::string::npos) << run.Error;
    EXPECT_FALSE(fs::exists(Folder + "/out.glb"));
    // Nor may a partial file be left under the .part name.
    EXPECT_FALSE(fs::exists(Folder + "/out.glb.part"));
  }
}

// A file from which nothing can be drawn is not converted: alone it is an
// error, in a folder a failure the others go on past. A file whose editor
// chunk starts with its only object is read as its author made it.
TEST_F(ConvertTool, NothingToDrawWritesNothing) {
  // Each of the three vertices has a NaN in one axis, so the one face has no corner that is
  // finite.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Bytes nanQuad = NamedObject("nan", {Chunk(0x4100, {VertexList({nan, 0, 0, 1, nan, 0, 0, 0, nan}),
                                                           FaceList({0, 1, 2})})});
  struct Row {
    const char* Case;
    Bytes File;
  };
  // An empty main chunk, a file with only a material, the NaN face, and a face on the line
  // (0,0,0), (1,1,1), (2,2,2) with zero area.
  const Row rows[] = {
      {"an empty main chunk", Chunk(0x4D4D, Bytes{})},
      {"no objects", Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("m"))})})},
      {"no face with finite corners", Model3ds({nanQuad})},
      {"faces on a line", Model3ds({NamedObject("line", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 1, 1, 2, 2, 2}),
                                                                        FaceList({0, 1, 2})})})})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    // Every row is written to the same name, so one error text matches all four.
    const std::string model = Write("empty.3ds", row.File);
    const toolrun::TRun run = Convert(Quote(model) + " -o " + Quote(Folder + "/out.glb"));
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Error.find("empty.3ds holds nothing to draw"), std::string::npos) << run.Error;
    EXPECT_FALSE(fs::exists(Folder + "/out.glb"));
  }
  ASSERT_EQ(std::system(("mkdir -p " + Quote(Folder + "/in")).c_str()), 0);
  // An empty object list: in a folder this file must fail while first.3ds still converts.
  Write("in/empty.3ds", Model3ds({}));
  // The only object first in the editor, with no mesh version before it.
  Write("in/first.3ds", Chunk(0x4D4D, {Chunk(0x3D3D, {Quad("q", 0, "none", false)})}));
  // One job keeps the two files' messages in a fixed order.
  const toolrun::TRun batch = Convert(Quote(Folder + "/in") + " -o " + Quote(Folder + "/out") + " --jobs 1");
  // Exit 1 although first.3ds was written: one failure in a folder fails the run.
  EXPECT_EQ(batch.Exit, 1);
  EXPECT_NE(batch.Error.find("empty.3ds: FAILED: "), std::string::npos) << batch.Error;
  EXPECT_FALSE(fs::exists(Folder + "/out/empty.glb"));
  ASSERT_TRUE(fs::exists(Folder + "/out/first.glb"));
  EXPECT_EQ(ReadGlb(Folder + "/out/first.glb").meshes.size(), 1u);
}

TEST_F(ConvertTool, FoldersConvertEachFileAndGoOnPastABrokenOne) {
  ASSERT_EQ(std::system(("mkdir -p " + Quote(Folder + "/in/sub")).c_str()), 0);
  Write("in/a.3ds", Model3ds({Quad("q", 0, "none", false)}));
  // An upper-case extension must still be picked up.
  Write("in/b.3DS", Model3ds({Quad("q", 0, "none", false)}));
  Write("in/broken.3ds", Bytes{1, 2, 3});
  Write("in/sub/c.3ds", Model3ds({Quad("q", 0, "none", false)}));
  // --recursive reaches sub/c.3ds; --gltf writes a .gltf and a .bin for each model.
  const toolrun::TRun run = Convert(Quote(Folder + "/in") + " -o " + Quote(Folder + "/out") + " --recursive --gltf");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Error.find("broken.3ds"), std::string::npos) << run.Error;
  // c.gltf is expected directly in out, not in out/sub: outputs land in one folder.
  for (const char* name : {"a.gltf", "a.bin", "b.gltf", "c.gltf"}) {
    EXPECT_TRUE(fs::exists(Folder + "/out/" + name)) << name << "\n" << run.Error;
  }
  EXPECT_FALSE(fs::exists(Folder + "/out/broken.gltf"));
}

// A model naming one map below its folder and four that lead out of it.
TEST_F(ConvertTool, MapsOutsideTheModelsFoldersAreNotEmbedded) {
  ASSERT_EQ(std::system(("mkdir -p " + Quote(Folder + "/private") + " " + Quote(Folder + "/model/maps")).c_str()), 0);
  Write("private/scan.bmp", Bmp(1, 1, {200, 10, 10}));
  Write("model/maps/stripes.tga", Tga32(1, 1, {10, 200, 10, 255}));
  ASSERT_EQ(::symlink("../private/scan.bmp", (Folder + "/model/link.bmp").c_str()), 0);
  // Index 0 is inside the model's folder; 1 is an absolute path, 2 and 3 are the same parent path
  // in both slash styles, and 4 is a link inside the folder that points out of it.
  const std::vector<std::string> names = {"maps\\stripes.tga", Folder + "/private/scan.bmp", "..\\private\\scan.bmp",
                                          "../private/scan.bmp", "link.bmp"};
  Bytes file;
  {
    Bytes editor;
    for (size_t i = 0; i < names.size(); ++i) {
      Append(editor, Material("M" + std::to_string(i), {Diffuse(255, 255, 255), Map({MapFile(names[i])})}));
      Append(editor, Quad("q" + std::to_string(i), static_cast<float>(i), "M" + std::to_string(i)));
    }
    file = Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, Cat({Chunk(0x3D3E, U32(3)), editor}))});
  }
  const std::string model = Write("model/stranger.3ds", file);
  const toolrun::TRun confined = Convert(Quote(model) + " -o " + Quote(Folder + "/confined.glb"));
  EXPECT_EQ(confined.Exit, 0) << confined.Error;
  // Each picture is told once: "..\\private\\scan.bmp" and "../private/scan.bmp" are one.
  for (size_t i = 1; i < names.size(); ++i) {
    // Index 3 is skipped because its picture was already reported under index 2; index 0 loads and
    // is never reported.
    if (i == 3) continue;
    EXPECT_NE(confined.Error.find(names[i]), std::string::npos) << names[i] << "\n" << confined.Error;
  }
  // The map inside the folder loads without any message.
  EXPECT_EQ(confined.Error.find("stripes"), std::string::npos) << confined.Error;
  // Only stripes.tga is embedded.
  EXPECT_EQ(ReadGlb(Folder + "/confined.glb").images.size(), 1u);

  // A link to the model is the user's choice: the model is read wherever it
  // leads, with its maps beside it, and still confined.
  ASSERT_EQ(::symlink((Folder + "/model/stranger.3ds").c_str(), (Folder + "/chosen.3ds").c_str()), 0);
  // The link sits in Folder, not in model; the single image shows that the maps were looked up
  // beside stranger.3ds.
  const toolrun::TRun linked = Convert(Quote(Folder + "/chosen.3ds") + " -o " + Quote(Folder + "/linked.glb"));
  EXPECT_EQ(linked.Exit, 0) << linked.Error;
  EXPECT_EQ(ReadGlb(Folder + "/linked.glb").images.size(), 1u);

  // With --allow-any-path nothing is refused, so stderr must be empty.
  const toolrun::TRun allowed = Convert(Quote(model) + " -o " + Quote(Folder + "/allowed.glb") + " --allow-any-path");
  EXPECT_EQ(allowed.Exit, 0);
  EXPECT_EQ(allowed.Error, "");
  // Every map is embedded; the four names that lead out reach one picture,
  // which goes in once.
  const tinygltf::Model allowedGlb = ReadGlb(Folder + "/allowed.glb");
  // Two images: stripes.tga, and scan.bmp reached by four names.
  EXPECT_EQ(allowedGlb.images.size(), 2u);
  for (const tinygltf::Material& material : allowedGlb.materials) {
    EXPECT_GE(material.pbrMetallicRoughness.baseColorTexture.index, 0) << material.name;
  }
}

TEST_F(ConvertTool, TheValidatorFindsNoErrorAndNoWarning) {
  if (const std::string missing = NodeMissing(); !missing.empty()) GTEST_SKIP() << missing;
  std::vector<std::string> files;
  // The sample, both ways.
  for (const char* output : {"/corvane.glb", "/corvane.gltf"}) {
    const toolrun::TRun run = Convert(Quote(V3DS_SAMPLE_DIR "/corvane.3ds") + " -o " + Quote(Folder + output));
    ASSERT_EQ(run.Exit, 0) << run.Error;
    files.push_back(Folder + output);
  }
  // Every material and map kind the loader knows, and damaged geometry.
  ASSERT_EQ(std::system(("mkdir -p " + Quote(Folder + "/kinds/maps")).c_str()), 0);
  // A 3x2 BMP: each row holds 9 bytes of pixels padded to 12, so row padding is exercised.
  Write("kinds/wall.bmp", Bmp(3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 99, 99, 99, 199, 199, 199}));
  Write("kinds/maps/glass.tga", Tga32(1, 2, {0, 0, 255, 128, 255, 0, 0, 255}));
  fs::copy_file(V3DS_SAMPLE_DIR "/canopy.jpg", Folder + "/kinds/canopy.jpg");
  const float nan = std::nanf("");
  // Among the damaged parts, face 0,7,1 names a vertex the object lacks, vertex 2 holds a NaN,
  // face 0,0,1 is degenerate, and the last object has no chunks at all.
  Write("kinds/kinds.3ds",
        Model3ds({Material("PLAIN", {Diffuse(255, 0, 51), Chunk(0xA040, {PercentInt(50)})}),
                  Material("GLASS", {Diffuse(0, 0, 255), Chunk(0xA050, {PercentInt(40)}), Chunk(0xA081, Bytes{})}),
                  Material("BMP", {Diffuse(255, 255, 255), Map({MapFile("WALL.BMP")})}),
                  Material("TGA", {Diffuse(255, 255, 255), Map({MapFile("MAPS\\GLASS.TGA")})}),
                  Material("JPG", {Diffuse(255, 255, 255), Map({MapFile("canopy.jpg")})}),
                  Material("SCALED", {Diffuse(255, 255, 255),
                                      Map({MapFile("wall.bmp"), Chunk(0xA354, F32(2)), Chunk(0xA358, F32(0.5f)),
                                           Chunk(0xA35C, F32(30))})}),
                  Material("MISSING", {Diffuse(255, 255, 255), Map({MapFile("gone.bmp")})}),
                  Quad("plain", 0, "PLAIN"), Quad("glass", 1, "GLASS"), Quad("bmp", 3, "BMP"), Quad("tga", 4, "TGA"),
                  Quad("jpg", 5, "JPG"), Quad("scaled", 6, "SCALED"), Quad("missing", 7, "MISSING"),
                  Quad("nouv", 8, "BMP", false),
                  NamedObject("damaged", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, nan, 1, 0, 5, 5, 5}),
                                                         FaceList({0, 1, 2, 0, 7, 1, 0, 0, 1, 0, 1, 3})})}),
                  NamedObject("light", {})}));
  for (const char* output : {"/kinds.glb", "/kinds.gltf"}) {
    const toolrun::TRun run = Convert(Quote(Folder + "/kinds/kinds.3ds") + " -o " + Quote(Folder + output));
    ASSERT_EQ(run.Exit, 0) << run.Error;
    files.push_back(Folder + output);
  }
  // Every file of Debian's collection of real 3DS files.
  const std::string realFiles = "/usr/share/assimp/models/3DS";
  // Unlike Node.js, a missing assimp collection is a failure, not a skip.
  if (fs::is_directory(realFiles)) {
    const toolrun::TRun run = Convert(Quote(realFiles) + " -o " + Quote(Folder + "/real"));
    EXPECT_EQ(run.Exit, 0) << run.Error;
    for (const auto& entry : fs::directory_iterator(Folder + "/real")) files.push_back(entry.path().string());
    // Four files from the sample and kinds, plus at least nine from the collection.
    EXPECT_GE(files.size(), 4u + 9u);
  } else {
    ADD_FAILURE() << realFiles << " is missing: install assimp-testmodels";
  }
  // And a game's models (Debian's s3d-data), where installed.
  const std::string gameFiles = "/usr/share/s3d/objs";
  // These models are optional; their absence is neither skip nor failure.
  if (fs::is_directory(gameFiles)) {
    const toolrun::TRun run = Convert(Quote(gameFiles) + " -o " + Quote(Folder + "/game"));
    EXPECT_EQ(run.Exit, 0) << run.Error;
    for (const auto& entry : fs::directory_iterator(Folder + "/game")) files.push_back(entry.path().string());
  }
  std::string report;
  EXPECT_TRUE(Valid(files, report)) << report;
  // The report is printed even when it passes, so warnings stay visible.
  std::printf("%s", report.c_str());
}

TEST_F(ConvertTool, InABrowserTheSampleLooksAsRender3dsDrawsIt) {
  if (const std::string missing = NodeMissing(); !missing.empty()) GTEST_SKIP() << missing;
  // The CHROMIUM environment variable overrides the default browser path.
  const char* chromium = std::getenv("CHROMIUM") != nullptr ? std::getenv("CHROMIUM") : "/usr/bin/chromium";
  if (::access(chromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << chromium << ": install chromium";
  const std::string sample = V3DS_SAMPLE_DIR "/corvane.3ds";
  const toolrun::TRun convert = Convert(Quote(sample) + " -o " + Quote(Folder + "/corvane.glb"));
  ASSERT_EQ(convert.Exit, 0) << convert.Error;
  // render3ds draws the reference picture without DISPLAY and with LIBGL_ALWAYS_SOFTWARE=1.
  const toolrun::TRun render = toolrun::Run(RENDER3DS_PATH, Quote(sample) + " --authored --fit -o " +
                                                                Quote(Folder + "/render3ds.png"),
                                            "-u DISPLAY LIBGL_ALWAYS_SOFTWARE=1");
  ASSERT_EQ(render.Exit, 0) << render.Error;
  // Its output is saved as camera.json so that view.mjs looks at the model from the same camera.
  const toolrun::TRun camera = toolrun::Run(FITCAMERA_PATH, Quote(sample) + " 870 612");
  ASSERT_EQ(camera.Exit, 0) << camera.Error;
  std::FILE* out = std::fopen((Folder + "/camera.json").c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(camera.Output.c_str(), out);
  std::fclose(out);
  // view.mjs writes browser-shaded.png and browser-silhouette.png under the browser prefix and
  // prints a JSON result.
  const toolrun::TRun view = toolrun::Run("node", Quote(kNodeDir + "/view.mjs") + " " + Quote(Folder + "/corvane.glb") +
                                                      " " + Quote(Folder + "/camera.json") + " " + Quote(Folder + "/browser"));
  ASSERT_EQ(view.Exit, 0) << view.Output << view.Error;

  TRgbImage drawn, shown, silhouette;
  std::string error;
  ASSERT_TRUE(ReadPng(Folder + "/render3ds.png", drawn, error)) << error;
  ASSERT_TRUE(ReadPng(Folder + "/browser-shaded.png", shown, error)) << error;
  ASSERT_TRUE(ReadPng(Folder + "/browser-silhouette.png", silhouette, error)) << error;
  // The two pictures are compared pixel by pixel, so their sizes must match exactly.
  ASSERT_EQ(shown.Width, drawn.Width);
  ASSERT_EQ(shown.Height, drawn.Height);
  // Intersection over union of the covered pixels: 1 means the two shapes are the same.
  const double overlap = SilhouetteOverlap(drawn, silhouette);
  std::printf("silhouettes of render3ds and the browser: intersection over union %.4f\n", overlap);
  EXPECT_GE(overlap, 0.9);
  EXPECT_GE(SilhouetteOverlap(drawn, shown), 0.9);  // the shaded picture has no black holes either

  // Every textured part of the sample shows its map: most of its pixels
  // change when the map is taken away, in many colours.
  const nlohmann::json result = nlohmann::json::parse(view.Output.substr(view.Output.find('{')));
  EXPECT_TRUE(result["problems"].empty()) << result["problems"].dump();
  std::map<std::string, int> textured;
  for (const auto& part : result["maps"]) {
    const double covered = part["covered"].get<double>(), changed = part["changed"].get<double>();
    textured[part["material"].get<std::string>()] += 1;
    // Each part needs more than 500 covered pixels, over 80 % of them changed (for 1000 covered,
    // more than 800 changed), and at least 16 colours.
    EXPECT_GT(covered, 500) << part.dump();
    EXPECT_GT(changed, 0.8 * covered) << part.dump();
    EXPECT_GE(part["colours"].get<int>(), 16) << part.dump();
  }
  // Each material is counted once per part that shows it: three parts show WING_STRIPES, and no
  // other material may be textured.
  const std::map<std::string, int> expected = {{"HULL_PANELS", 1}, {"CANOPY_GLASS", 1}, {"WING_STRIPES", 3}};
  EXPECT_EQ(textured, expected);
}

}  // namespace
