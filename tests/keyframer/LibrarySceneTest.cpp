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
