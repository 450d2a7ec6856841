// The author's scene through the headless library's C interface: nodes,
// placements at a frame (instances, dummies, missing and unnamed meshes),
// the pose in the scene's Y-up axes, cameras and lights at a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KeyframerFixtures.h"
#include "viewer3ds/v3ds.h"

namespace {

using namespace kffixtures;

// A car body moving along X over frames 0..10, two wheels that instance one
// mesh under it, a dummy, a node naming a mesh the file lacks, a mesh no
// node names, and a camera whose node moves it.
Bytes Car() {
  const Bytes camera = NamedObject("CAM", {Chunk(0x4700, Cat({F32(0), F32(-50), F32(0), F32(0), F32(0), F32(0), F32(0), F32(35)}))});
  const Bytes cameraNode = Chunk(0xB003, {NodeId(9), NodeHeader("CAM", 0xFFFF),
                                          Track(0xB020, 0, {{0, {0, -50, 0}}, {10, {0, -50, 20}}})});
  return Model3ds({BoxMesh("BODY", {0, 0, 0}, {4, 2, 1}), BoxMesh("WHEEL", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}),
                   BoxMesh("LOOSE", {10, 10, 10}, {11, 11, 11}), camera},
                  {Keyframer(0, 10, {ObjectNode(1, "BODY", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}, {10, {10, 0, 0}}})}),
                                     ObjectNode(2, "$$$DUMMY", 1, {Instance("AXLES")}),
                                     ObjectNode(3, "WHEEL", 2, {Instance("FRONT"), Track(0xB020, 0, {{0, {3, 0, 0}}})}),
                                     ObjectNode(4, "WHEEL", 2, {Instance("BACK"), Track(0xB020, 0, {{0, {1, 0, 0}}})}),
                                     ObjectNode(5, "GONE", 0xFFFF, {}), cameraNode})});
}

struct TLoaded {
  explicit TLoaded(const Bytes& File) { Result = v3ds_load_memory(File.data(), File.size(), nullptr, &Scene); }
  ~TLoaded() { v3ds_scene_free(Scene); }
  v3ds_result Result;
  v3ds_scene* Scene = nullptr;
};

// The lowest X of an object's positions through a placement.
float LowestX(const v3ds_scene& Scene, const v3ds_placement& Placement) {
  const v3ds_object& object = Scene.objects[Placement.object];
  float low = INFINITY;
  for (size_t v = 0; v < object.vertex_count; ++v) {
    const float* p = object.positions + 3 * v;
    const float* m = Placement.matrix;
    low = std::min(low, m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
  }
  return low;
}

TEST(LibraryScene, NodesPlacementsAndFramesOfACar) {
  const TLoaded loaded(Car());
  ASSERT_EQ(loaded.Result, v3ds_result_success);
  const v3ds_scene& scene = *loaded.Scene;
  ASSERT_TRUE(scene.has_keyframer);
  EXPECT_EQ(scene.first_frame, 0);
  EXPECT_EQ(scene.last_frame, 10);
  ASSERT_EQ(scene.node_count, 6u);
  EXPECT_EQ(scene.nodes[1].type, v3ds_node_dummy);
  EXPECT_STREQ(scene.nodes[2].instance, "FRONT");
  EXPECT_EQ(scene.nodes[2].parent, 1);
  EXPECT_EQ(scene.nodes[4].object, -1);  // GONE

  std::vector<v3ds_placement> placements(v3ds_scene_placements(&scene, 10, nullptr, 0));
  ASSERT_EQ(v3ds_scene_placements(&scene, 10, placements.data(), placements.size()), 4u);
  // BODY, both wheels, then LOOSE as stored; the dummy and GONE draw nothing.
  EXPECT_EQ(placements[0].node, 0);
  EXPECT_EQ(placements[1].object, placements[2].object);
  EXPECT_EQ(placements[3].node, -1);
  EXPECT_NEAR(LowestX(scene, placements[0]), 10.0f, 1e-5f);   // the body has moved 10 along X
  EXPECT_NEAR(LowestX(scene, placements[1]), 12.5f, 1e-5f);   // its front wheel with it
  EXPECT_NEAR(LowestX(scene, placements[2]), 10.5f, 1e-5f);
  EXPECT_NEAR(LowestX(scene, placements[3]), 10.0f, 1e-5f);   // LOOSE, untouched

  std::vector<float> pose(16 * scene.node_count);
  ASSERT_EQ(v3ds_scene_pose(&scene, 5, pose.data()), v3ds_result_success);
  EXPECT_NEAR(pose[12], 5.0f, 1e-5f);
}

TEST(LibraryScene, CamerasMoveWithTheirNodesInYUpAxes) {
  const TLoaded loaded(Car());
  const v3ds_scene& scene = *loaded.Scene;
  ASSERT_EQ(scene.camera_count, 1u);
  EXPECT_STREQ(scene.cameras[0].name, "CAM");
  EXPECT_NEAR(scene.cameras[0].position[2], 50.0f, 1e-5f);  // the file's -Y is the scene's +Z
  EXPECT_NEAR(scene.cameras[0].fov, 2400.0f / 35.0f, 1e-3f);
  v3ds_camera at{};
  ASSERT_EQ(v3ds_scene_cameras_at(&scene, 10, &at, 1), 1u);
  EXPECT_NEAR(at.position[1], 20.0f, 1e-5f);  // the file's Z is the scene's Y
  EXPECT_STREQ(at.name, "CAM");
}

// Keys that are finite but meet past a float's range: tangents that
// overflow, parents and children whose scales multiply past it, a pivot and
// local axes whose sum does, a rotation about no axis, an extreme tension.
Bytes ExtremeKeys() {
  constexpr float kBig = 3e38f;
  const std::array<float, 12> farAxes = {1, 0, 0, 0, 1, 0, 0, 0, 1, kBig, 0, 0};
  std::array<float, 5> tense{1e38f, NAN, NAN, NAN, NAN};
  return Model3ds(
      {BoxMesh("FAR", {0, 0, 0}, {1, 1, 1}, farAxes)},
      {Keyframer(0, 10, {ObjectNode(1, "A", 0xFFFF, {Track(0xB020, 0, {{0, {kBig, 0, 0}}, {10, {-kBig, 0, 0}}})}),
                         ObjectNode(2, "B", 0xFFFF, {Track(0xB022, 0, {{0, {1e30f, 1e30f, 1e30f}}})}),
                         ObjectNode(3, "C", 2, {Track(0xB022, 0, {{0, {1e30f, 1e30f, 1e30f}}})}),
                         ObjectNode(4, "FAR", 0xFFFF, {Pivot(kBig, 0, 0)}),
                         ObjectNode(5, "E", 0xFFFF, {Track(0xB020, 0, {{0, {1, 2, 3}}}), Track(0xB021, 0, {{0, {1.0f, 0, 0, 0}}})}),
                         ObjectNode(6, "F", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}, {5, {10, 0, 0}, tense}, {10, {0, 0, 0}}})})})});
}

TEST(LibraryScene, KeysPastAFloatGiveFiniteMatricesByTheHoldRules) {
  const TLoaded loaded(ExtremeKeys());
  ASSERT_EQ(loaded.Result, v3ds_result_success);
  const v3ds_scene& scene = *loaded.Scene;
  ASSERT_EQ(scene.node_count, 6u);
  for (const float frame : {0.0f, 2.5f, 5.0f, 10.0f}) {
    SCOPED_TRACE(frame);
    std::vector<float> pose(16 * scene.node_count);
    ASSERT_EQ(v3ds_scene_pose(&scene, frame, pose.data()), v3ds_result_success);
    for (const float v : pose) ASSERT_TRUE(std::isfinite(v));
    std::vector<v3ds_placement> placements(v3ds_scene_placements(&scene, frame, nullptr, 0));
    v3ds_scene_placements(&scene, frame, placements.data(), placements.size());
    for (const v3ds_placement& placement : placements) {
      for (const float v : placement.matrix) ASSERT_TRUE(std::isfinite(v));
    }
    const float* c = &pose[16 * 2];
    // C's scale times B's passes a float: C stays where B puts it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], pose[16 + i]) << i;
    // About no axis E does not turn; its place is kept.
    EXPECT_EQ(pose[16 * 4 + 0], 1.0f);
    EXPECT_EQ(pose[16 * 4 + 12], 1.0f);
  }
  std::vector<float> pose(16 * scene.node_count);
  v3ds_scene_pose(&scene, 2.5f, pose.data());
  EXPECT_EQ(pose[12], 3e38f);       // A's curve overflows between its keys: it holds the first
  EXPECT_EQ(pose[16 * 5 + 12], 0.0f);  // so does F's, by its tension
  EXPECT_EQ(pose[16 * 3 + 12], -3e38f);  // FAR: the pivot without the far axes
}

TEST(LibraryScene, WithoutAKeyframerEveryObjectIsPlacedAsStored) {
  const TLoaded loaded(Model3ds({BoxMesh("A", {0, 0, 0}, {1, 1, 1}), BoxMesh("B", {2, 2, 2}, {3, 3, 3})}));
  const v3ds_scene& scene = *loaded.Scene;
  EXPECT_FALSE(scene.has_keyframer);
  EXPECT_EQ(scene.node_count, 0u);
  v3ds_placement placements[2];
  ASSERT_EQ(v3ds_scene_placements(&scene, 0, placements, 2), 2u);
  for (const v3ds_placement& placement : placements) {
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(placement.matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(v3ds_scene_pose(nullptr, 0, nullptr), v3ds_result_invalid_argument);
}

}  // namespace
