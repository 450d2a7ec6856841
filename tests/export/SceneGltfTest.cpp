// The glTF document of the author's whole scene, made from the headless
// library's loaded scene: the node tree with its own transforms, one mesh
// per object shared by its instances, the animation sampled at every frame,
// cameras and lights; still files keep the document of one node per object.
// The Khronos validator checks the documents of fixtures and of the real
// animated files installed here (skipped without Node.js and its packages).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "KeyframerFixtures.h"
#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

namespace {

using namespace kffixtures;
namespace fs = std::filesystem;
using nlohmann::json;

// A car body moving 10 along X over frames 0..10, two instances of one wheel
// under a dummy, a camera whose node moves it, a spot light whose node moves
// it and a point light.
Bytes Car() {
  const Bytes camera = NamedObject("CAM", {Chunk(0x4700, Cat({F32(0), F32(-50), F32(0), F32(0), F32(0), F32(0), F32(0), F32(35)}))});
  const Bytes spot = NamedObject(
      "SPOT", {Chunk(0x4600, Cat({F32(0), F32(0), F32(40), Chunk(0x0010, Cat({F32(1), F32(0.5f), F32(0)})),
                                  Chunk(0x4610, Cat({F32(0), F32(0), F32(0), F32(30), F32(45)})), Chunk(0x465B, F32(2))}))});
  const Bytes lamp = NamedObject("LAMP", {Chunk(0x4600, Cat({F32(5), F32(5), F32(5)}))});
  return Model3ds(
      {BoxMesh("BODY", {0, 0, 0}, {4, 2, 1}), BoxMesh("WHEEL", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), camera, spot,
       lamp},
      {Keyframer(0, 10, {ObjectNode(1, "BODY", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}, {10, {10, 0, 0}}})}),
                         ObjectNode(2, "$$$DUMMY", 1, {Instance("AXLES")}),
                         ObjectNode(3, "WHEEL", 2, {Instance("FRONT"), Pivot(0, 0, 0.5f), Track(0xB020, 0, {{0, {3, 0, 0}}})}),
                         ObjectNode(4, "WHEEL", 2, {Instance("BACK"), Track(0xB020, 0, {{0, {1, 0, 0}}}),
                                                    Track(0xB021, 0, {{0, {0, 0, 1, 0}}, {10, {3.0f, 0, 1, 0}}})}),
                         Chunk(0xB003, {NodeId(9), NodeHeader("CAM", 0xFFFF),
                                        Track(0xB020, 0, {{0, {0, -50, 0}}, {10, {0, -50, 20}}})}),
                         Chunk(0xB007, {NodeId(10), NodeHeader("SPOT", 0xFFFF),
                                        Track(0xB020, 0, {{0, {0, 0, 40}}, {10, {10, 0, 40}}})})})});
}

struct TLoaded {
  explicit TLoaded(const Bytes& File) { Result = v3ds_load_memory(File.data(), File.size(), nullptr, &Scene); }
  explicit TLoaded(const std::string& Path) { Result = v3ds_load_file(Path.c_str(), nullptr, &Scene); }
  ~TLoaded() { v3ds_scene_free(Scene); }
  v3ds_result Result;
  v3ds_scene* Scene = nullptr;
};

std::vector<uint8_t> Glb(const v3ds_scene& Scene) {
  std::vector<TGltfFile> files;
  TGltfReport report;
  std::string error;
  EXPECT_TRUE(BuildGltfFromScene(Scene, {true, "scene"}, files, report, error)) << error;
  return files.empty() ? std::vector<uint8_t>{} : files[0].Bytes;
}

json JsonOf(const std::vector<uint8_t>& Glb) {
  const uint32_t length = Glb[12] | Glb[13] << 8 | Glb[14] << 16 | static_cast<uint32_t>(Glb[15]) << 24;
  return json::parse(Glb.begin() + 20, Glb.begin() + 20 + length);
}

int NodeNamed(const json& Document, const std::string& Name) {
  const json& nodes = Document["nodes"];
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].value("name", "") == Name) return static_cast<int>(n);
  }
  return -1;
}

TEST(SceneGltf, NodeTreeInstancesAnimationCamerasAndLights) {
  const TLoaded loaded(Car());
  ASSERT_EQ(loaded.Result, v3ds_result_success);
  const json document = JsonOf(Glb(*loaded.Scene));
  const json& nodes = document["nodes"];
  // The wheels hang under the dummy, under the body.
  const int body = NodeNamed(document, "BODY"), dummy = NodeNamed(document, "$$$DUMMY.AXLES");
  const int front = NodeNamed(document, "WHEEL.FRONT"), back = NodeNamed(document, "WHEEL.BACK");
  ASSERT_GE(body, 0);
  ASSERT_GE(dummy, 0);
  ASSERT_GE(front, 0);
  EXPECT_EQ(nodes[body]["children"][0], dummy);
  EXPECT_EQ(nodes[dummy]["children"], json({front, back}));
  EXPECT_FALSE(nodes[dummy].contains("mesh"));
  // Each places its mesh through a node of its own (the pivot there); the
  // two wheels share one mesh.
  const json& frontMesh = nodes[nodes[front]["children"][0].get<int>()];
  const json& backMesh = nodes[nodes[back]["children"][0].get<int>()];
  EXPECT_EQ(frontMesh["mesh"], backMesh["mesh"]);
  EXPECT_EQ(document["meshes"].size(), 2u);
  EXPECT_EQ(frontMesh["translation"], json({0.0, -0.5, 0.0}));  // T(-pivot), the file's Z is Y
  EXPECT_EQ(nodes[front]["translation"], json({3.0, 0.0, 0.0}));

  // One animation: the body's and the back wheel's moves, the camera and the spot.
  ASSERT_EQ(document["animations"].size(), 1u);
  const json& animation = document["animations"][0];
  std::vector<std::pair<int, std::string>> targets;
  for (const json& channel : animation["channels"]) {
    targets.emplace_back(channel["target"]["node"].get<int>(), channel["target"]["path"].get<std::string>());
  }
  // The keyframer's camera and spot nodes move as well as the camera and the
  // light they place (nodes of their own, after the nodes that hold meshes).
  const int cameraNode = NodeNamed(document, "CAM"), spotNode = NodeNamed(document, "SPOT");
  const int camera = 9, spot = 10;
  EXPECT_EQ(nodes[camera]["name"], "CAM");
  const std::vector<std::pair<int, std::string>> expected = {
      {body, "translation"},   {back, "rotation"},        {cameraNode, "translation"}, {spotNode, "translation"},
      {camera, "translation"}, {camera, "rotation"},      {spot, "translation"},       {spot, "rotation"}};
  EXPECT_EQ(targets, expected);
  // Every frame a key, 30 a second.
  const json& times = document["accessors"][animation["samplers"][0]["input"].get<int>()];
  EXPECT_EQ(times["count"], 11);
  EXPECT_NEAR(times["max"][0].get<double>(), 10.0 / 30.0, 1e-6);

  // A camera looking from -Y of the file (+Z here) at the origin; spot and point lights.
  ASSERT_EQ(document["cameras"].size(), 1u);
  EXPECT_EQ(nodes[camera]["camera"], 0);
  EXPECT_EQ(nodes[camera]["translation"], json({0.0, 0.0, 50.0}));
  EXPECT_FALSE(nodes[camera].contains("rotation"));  // looking down -Z already
  const double yfov = document["cameras"][0]["perspective"]["yfov"].get<double>();
  EXPECT_NEAR(yfov, 2 * std::atan(std::tan(2400.0 / 35.0 / 2 * M_PI / 180) * 0.75), 1e-6);
  const json& lights = document["extensions"]["KHR_lights_punctual"]["lights"];
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0]["type"], "spot");
  EXPECT_NEAR(lights[0]["spot"]["innerConeAngle"].get<double>(), 15 * M_PI / 180, 1e-6);
  EXPECT_NEAR(lights[0]["spot"]["outerConeAngle"].get<double>(), 22.5 * M_PI / 180, 1e-6);
  EXPECT_EQ(lights[0]["intensity"], 2.0);
  EXPECT_EQ(lights[1]["type"], "point");
  EXPECT_EQ(nodes[spot]["extensions"]["KHR_lights_punctual"]["light"], 0);
  EXPECT_EQ(document["extensionsUsed"], json({"KHR_lights_punctual"}));
}

TEST(SceneGltf, AStillFilePosedAsStoredKeepsTheDocumentOfOneNodePerObject) {
  const Bytes box = BoxMesh("BOX", {0, 0, 0}, {1, 2, 3});
  const TLoaded plain(Model3ds({box}));
  const TLoaded still(Model3ds({box}, {Keyframer(0, 100, {ObjectNode(1, "BOX", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}})})})}));
  const TLoaded moved(Model3ds({box}, {Keyframer(0, 100, {ObjectNode(1, "BOX", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 1}}})})})}));
  const std::vector<uint8_t> document = Glb(*plain.Scene);
  EXPECT_EQ(Glb(*still.Scene), document);
  const json placed = JsonOf(Glb(*moved.Scene));
  EXPECT_EQ(placed["nodes"][0]["translation"], json({0.0, 1.0, 0.0}));
  EXPECT_FALSE(placed.contains("animations"));
}

// Hide keys switch a node off and on in turn. The library leaves a hidden
// node's object out of a frame; the document, which cannot switch a mesh
// off, leaves out only an object whose node is hidden at every frame.
TEST(SceneGltf, OnlyAMeshHiddenAtEveryFrameIsLeftOut) {
  const TLoaded loaded(Model3ds(
      {BoxMesh("GONE", {0, 0, 0}, {1, 1, 1}), BoxMesh("LATE", {2, 0, 0}, {3, 1, 1}), BoxMesh("SHOWN", {4, 0, 0}, {5, 1, 1})},
      {Keyframer(0, 10, {ObjectNode(1, "GONE", 0xFFFF, {Track(0xB029, 0, {{0, {}}})}),
                         ObjectNode(2, "LATE", 0xFFFF, {Track(0xB029, 0, {{0, {}}, {5, {}}})}),
                         ObjectNode(3, "SHOWN", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}, {10, {0, 0, 1}}})})})}));
  ASSERT_EQ(loaded.Result, v3ds_result_success);
  const auto drawn = [&](float Frame) {
    std::vector<v3ds_placement> placements(8);
    placements.resize(v3ds_scene_placements(loaded.Scene, Frame, placements.data(), placements.size()));
    std::vector<std::string> names;
    for (const v3ds_placement& placement : placements) names.push_back(loaded.Scene->objects[placement.object].name);
    return names;
  };
  EXPECT_EQ(drawn(2), std::vector<std::string>({"SHOWN"}));
  EXPECT_EQ(drawn(7), std::vector<std::string>({"LATE", "SHOWN"}));

  const json document = JsonOf(Glb(*loaded.Scene));
  std::vector<std::string> withMesh;
  for (const json& node : document["nodes"]) {
    if (node.contains("mesh")) withMesh.push_back(node.value("name", ""));
  }
  EXPECT_EQ(withMesh, std::vector<std::string>({"LATE", "SHOWN"}));

  // Nothing moves and the other object stands as stored: still not the
  // document of one node per object, which would draw the hidden one.
  const TLoaded still(Model3ds({BoxMesh("GONE", {0, 0, 0}, {1, 1, 1}), BoxMesh("SHOWN", {4, 0, 0}, {5, 1, 1})},
                               {Keyframer(0, 10, {ObjectNode(1, "GONE", 0xFFFF, {Track(0xB029, 0, {{0, {}}})}),
                                                  ObjectNode(2, "SHOWN", 0xFFFF, {})})}));
  ASSERT_EQ(still.Result, v3ds_result_success);
  withMesh.clear();
  const json stillDocument = JsonOf(Glb(*still.Scene));
  for (const json& node : stillDocument["nodes"]) {
    if (node.contains("mesh")) withMesh.push_back(node.value("name", ""));
  }
  EXPECT_EQ(withMesh, std::vector<std::string>({"SHOWN"}));
}

// The matrix (column major) a node's translation, rotation and scale make.
std::array<double, 16> NodeMatrix(const json& Node) {
  const json t = Node.value("translation", json({0.0, 0.0, 0.0}));
  const json q = Node.value("rotation", json({0.0, 0.0, 0.0, 1.0}));
  const json s = Node.value("scale", json({1.0, 1.0, 1.0}));
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::array<double, 16> m{};
  for (int c = 0; c < 3; ++c) {
    for (int row = 0; row < 3; ++row) m[static_cast<size_t>(4 * c + row)] = r[row][c] * s[c].get<double>();
    m[static_cast<size_t>(12 + c)] = t[c].get<double>();
  }
  m[15] = 1;
  return m;
}

std::array<double, 16> Product(const std::array<double, 16>& A, const std::array<double, 16>& B) {
  std::array<double, 16> m{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) m[static_cast<size_t>(4 * c + r)] += A[static_cast<size_t>(4 * k + r)] * B[static_cast<size_t>(4 * c + k)];
    }
  }
  return m;
}

// Every mesh a document places, where the library places its object at the
// first frame: the product of its nodes' transforms, for each placement
// (instances in any order). Returns the worst difference, relative to the
// size of the matrices.
double WorstPlacementError(const v3ds_scene& Scene) {
  const json document = JsonOf(Glb(Scene));
  const json& nodes = document["nodes"];
  std::vector<int> parent(nodes.size(), -1);
  for (size_t n = 0; n < nodes.size(); ++n) {
    for (const json& child : nodes[n].value("children", json::array())) parent[child.get<size_t>()] = static_cast<int>(n);
  }
  std::map<std::string, std::vector<std::array<double, 16>>> drawn;
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (!nodes[n].contains("mesh")) continue;
    std::array<double, 16> world = NodeMatrix(nodes[n]);
    for (int p = parent[n]; p >= 0; p = parent[static_cast<size_t>(p)]) world = Product(NodeMatrix(nodes[static_cast<size_t>(p)]), world);
    drawn[document["meshes"][nodes[n]["mesh"].get<size_t>()].value("name", "")].push_back(world);
  }
  std::vector<v3ds_placement> placements(v3ds_scene_placements(&Scene, static_cast<float>(Scene.first_frame), nullptr, 0));
  placements.resize(v3ds_scene_placements(&Scene, static_cast<float>(Scene.first_frame), placements.data(), placements.size()));
  double worst = 0;
  for (const v3ds_placement& placement : placements) {
    const v3ds_object& object = Scene.objects[placement.object];
    if (object.index_count == 0) continue;
    double size = 1, best = INFINITY;
    for (const float v : placement.matrix) size = std::max(size, static_cast<double>(std::fabs(v)));
    for (const std::array<double, 16>& world : drawn[object.name]) {
      double error = 0;
      for (size_t i = 0; i < 16; ++i) error = std::max(error, std::fabs(world[i] - placement.matrix[i]));
      best = std::min(best, error / size);
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// Mesh axes scaled unequally and then turned (an exporter writes the axes
// the mesh had when it was drawn: a node's scale and turn together): one
// node's translation, rotation and scale cannot hold their inverse, which
// scales after it turns, so the mesh is placed through a chain that holds
// it exactly; on real files too.
TEST(SceneGltf, EveryMeshIsPlacedWhereTheLibraryPlacesIt) {
  // Axes scaled 3 along X, then turned 45 degrees about Z.
  const float c = std::sqrt(0.5f);
  const std::array<float, 12> sheared = {3 * c, 3 * c, 0, -c, c, 0, 0, 0, 1, 2, 1, 0};
  const Bytes file = Model3ds(
      {BoxMesh("ARM", {1, 0, 0}, {3, 1, 1}, sheared), BoxMesh("BASE", {0, 0, 0}, {1, 1, 1})},
      {Keyframer(0, 10, {ObjectNode(1, "BASE", 0xFFFF, {Track(0xB022, 0, {{0, {3, 1, 1}}})}),
                         ObjectNode(2, "ARM", 1, {Pivot(0.5f, 0, 0), Track(0xB020, 0, {{0, {0.5f, 0, 0}}}),
                                                  Track(0xB021, 0, {{0, {-0.785398f, 0, 0, 1}}}),
                                                  Track(0xB022, 0, {{0, {3, 1, 1}}})})})});
  const TLoaded fixture(file);
  ASSERT_EQ(fixture.Result, v3ds_result_success);
  EXPECT_LT(WorstPlacementError(*fixture.Scene), 1e-5);

  int checked = 0;
  for (const char* dir : {"/usr/share/assimp/models/3DS", "/usr/share/assimp-testmodels", "/usr/share/s3d/objs",
                          "/usr/share/games/gl-117/models"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (ext != ".3ds") continue;
      const TLoaded real(entry.path().string());
      if (real.Result != v3ds_result_success || real.Scene->node_count == 0) continue;
      // Floats through long chains of scaled nodes: a thousandth of the size.
      EXPECT_LT(WorstPlacementError(*real.Scene), 1e-3) << entry.path();
      ++checked;
    }
  }
  RecordProperty("real_files_with_a_keyframer", checked);
}

// Four materials: a texture map with an opacity map (red clear at the left,
// green opaque at the right), an opacity map alone (grey: half clear), a
// self-illuminated colour without maps, and a texture map with a (blue)
// self-illumination map; one quad each.
struct TOpacityFixture {
  Bytes File;
  Bytes Colours = exportfixtures::Bmp(2, 1, {255, 0, 0, 0, 255, 0});
  Bytes LeftClear = exportfixtures::Bmp(2, 1, {0, 0, 0, 255, 255, 255});
  Bytes Grey = exportfixtures::Bmp(1, 1, {128, 128, 128});
  Bytes Blue = exportfixtures::Bmp(1, 1, {0, 0, 255});
  std::vector<v3ds_map_entry> Maps;
  TOpacityFixture() {
    using namespace exportfixtures;
    const Bytes opacity = Chunk(0xA210, {PercentInt(100), MapFile("left.bmp")});
    File = Model3ds({Material("SEEN", {Diffuse(200, 200, 200), Map({MapFile("colours.bmp")}), opacity}),
                     Material("CUTOUT", {Diffuse(10, 20, 30), Chunk(0xA210, {MapFile("grey.bmp")})}),
                     Material("GLOW", {Diffuse(200, 100, 0), Chunk(0xA084, {PercentInt(50)})}),
                     Material("LAMP", {Diffuse(10, 10, 10), Chunk(0xA084, {PercentInt(20)}), Map({MapFile("colours.bmp")}),
                                       Chunk(0xA33D, {PercentInt(100), MapFile("blue.bmp")})}),
                     Quad("A", 0, "SEEN"), Quad("B", 1, "CUTOUT"), Quad("C", 2, "GLOW"), Quad("D", 3, "LAMP")});
    Maps = {{"colours.bmp", Colours.data(), Colours.size()},
            {"left.bmp", LeftClear.data(), LeftClear.size()},
            {"grey.bmp", Grey.data(), Grey.size()},
            {"blue.bmp", Blue.data(), Blue.size()}};
  }
  v3ds_scene* Load() const {
    v3ds_options options;
    v3ds_options_init(&options);
    options.maps = Maps.data();
    options.map_count = Maps.size();
    v3ds_scene* scene = nullptr;
    EXPECT_EQ(v3ds_load_memory(File.data(), File.size(), &options, &scene), v3ds_result_success);
    return scene;
  }
};

// The pixels of the picture of a base colour texture, decoded by the
// library (a .glb's PNG read back as a map named by a file).
std::vector<uint8_t> PictureOf(const std::vector<uint8_t>& Glb, const json& Document, int Texture) {
  const int image = Document["textures"][Texture]["source"];
  const json& view = Document["bufferViews"][Document["images"][image]["bufferView"].get<int>()];
  const uint32_t jsonLength = Glb[12] | Glb[13] << 8 | Glb[14] << 16 | static_cast<uint32_t>(Glb[15]) << 24;
  const size_t bin = 20 + jsonLength + 8;
  const size_t offset = bin + view.value("byteOffset", size_t{0});
  const Bytes png(Glb.begin() + static_cast<std::ptrdiff_t>(offset),
                  Glb.begin() + static_cast<std::ptrdiff_t>(offset + view["byteLength"].get<size_t>()));
  using namespace exportfixtures;
  const Bytes model = Model3ds({Material("M", {Map({MapFile("p.png")})}), Quad("Q", 0, "M")});
  const v3ds_map_entry entry{"p.png", png.data(), png.size()};
  v3ds_options options;
  v3ds_options_init(&options);
  options.maps = &entry;
  options.map_count = 1;
  v3ds_scene* scene = nullptr;
  EXPECT_EQ(v3ds_load_memory(model.data(), model.size(), &options, &scene), v3ds_result_success);
  std::vector<uint8_t> pixels;
  if (scene != nullptr && scene->image_count == 1 && scene->images[0].rgba != nullptr) {
    const v3ds_image& decoded = scene->images[0];
    pixels.assign(decoded.rgba, decoded.rgba + size_t{decoded.width} * decoded.height * 4);
  }
  v3ds_scene_free(scene);
  return pixels;
}

TEST(SceneGltf, AnOpacityMapIsTheBaseColoursAlphaAndSelfIlluminationTheEmissiveColourOrTexture) {
  const TOpacityFixture fixture;
  v3ds_scene* scene = fixture.Load();
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->material_count, 4u);
  const v3ds_material_extras* extras = scene->material_extras;
  ASSERT_NE(extras, nullptr);
  EXPECT_STREQ(extras[0].opacity_texture, "left.bmp");
  EXPECT_GE(extras[0].opacity_image, 0);
  EXPECT_EQ(extras[2].opacity_texture, nullptr);
  EXPECT_EQ(extras[2].opacity_image, -1);
  EXPECT_TRUE(extras[2].has_self_illum);
  EXPECT_FLOAT_EQ(extras[2].self_illum, 50.0f);
  ASSERT_NE(scene->self_illum_maps, nullptr);
  EXPECT_EQ(scene->self_illum_maps[2].texture, nullptr);
  EXPECT_EQ(scene->self_illum_maps[2].image, -1);
  EXPECT_STREQ(scene->self_illum_maps[3].texture, "blue.bmp");
  ASSERT_GE(scene->self_illum_maps[3].image, 0);
  EXPECT_STREQ(scene->images[scene->self_illum_maps[3].image].name, "blue.bmp");
  const std::vector<uint8_t> glb = Glb(*scene);
  v3ds_scene_free(scene);
  const json document = JsonOf(glb);
  const json& materials = document["materials"];
  ASSERT_EQ(materials.size(), 4u);

  // Colours from the texture map, alpha from the opacity map.
  EXPECT_EQ(materials[0]["alphaMode"], "BLEND");
  EXPECT_EQ(PictureOf(glb, document, materials[0]["pbrMetallicRoughness"]["baseColorTexture"]["index"]),
            (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 0, 255}));
  // Alone: white, half clear, tinted by the diffuse colour.
  EXPECT_EQ(materials[1]["alphaMode"], "BLEND");
  EXPECT_EQ(PictureOf(glb, document, materials[1]["pbrMetallicRoughness"]["baseColorTexture"]["index"]),
            (std::vector<uint8_t>{255, 255, 255, 128}));
  EXPECT_TRUE(materials[1]["pbrMetallicRoughness"].contains("baseColorFactor"));
  // Half its diffuse colour emitted; opaque.
  EXPECT_FALSE(materials[2].contains("alphaMode"));
  const json emissive = materials[2]["emissiveFactor"];
  ASSERT_EQ(emissive.size(), 3u);
  EXPECT_NEAR(emissive[0].get<double>(), 200 / 255.0 * 0.5, 1e-6);
  EXPECT_NEAR(emissive[1].get<double>(), 100 / 255.0 * 0.5, 1e-6);
  EXPECT_EQ(emissive[2].get<double>(), 0.0);
  EXPECT_FALSE(materials[0].contains("emissiveFactor"));
  // A self-illumination map: the emissive texture at full strength, beside
  // the colour map.
  EXPECT_EQ(materials[3]["emissiveFactor"], json({1.0, 1.0, 1.0}));
  EXPECT_EQ(PictureOf(glb, document, materials[3]["emissiveTexture"]["index"]), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_NE(materials[3]["emissiveTexture"]["index"], materials[3]["pbrMetallicRoughness"]["baseColorTexture"]["index"]);
}

// The validator's verdict on the documents of the fixture and of the real
// animated files installed here.
TEST(SceneGltf, TheValidatorFindsNoErrorAndNoWarning) {
  const std::string node = V3DS_NODE_DIR;
  if (std::system("node --version >/dev/null 2>&1") != 0 || !fs::exists(node + "/node_modules/gltf-validator")) {
    GTEST_SKIP() << "Node.js or the npm packages of tests/export/node are missing";
  }
  const fs::path folder = fs::path(::testing::TempDir()) / "scene-gltf";
  fs::create_directories(folder);
  std::vector<std::string> outputs;
  const auto write = [&](const v3ds_scene& Scene, const std::string& Name) {
    const std::vector<uint8_t> bytes = Glb(Scene);
    const std::string path = (folder / (Name + ".glb")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    outputs.push_back(path);
  };
  const TLoaded car(Car());
  write(*car.Scene, "car");
  const TOpacityFixture opacity;
  v3ds_scene* maps = opacity.Load();
  ASSERT_NE(maps, nullptr);
  write(*maps, "opacity");
  v3ds_scene_free(maps);
  int animated = 0;
  for (const char* dir : {"/usr/share/assimp/models/3DS", "/usr/share/assimp-testmodels", "/usr/share/s3d/objs",
                          "/usr/share/games/gl-117/models"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".3ds") continue;
      const TLoaded file(entry.path().string());
      if (file.Result != v3ds_result_success || file.Scene->object_count == 0) continue;
      animated += file.Scene->node_count > 0 ? 1 : 0;
      write(*file.Scene, entry.path().stem().string() + std::to_string(outputs.size()));
    }
  }
  std::string command = "node '" + node + "/validate.mjs'";
  for (const std::string& output : outputs) command += " '" + output + "'";
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
  EXPECT_EQ(pclose(pipe), 0) << report;
  RecordProperty("animated_real_files", animated);
}

}  // namespace
