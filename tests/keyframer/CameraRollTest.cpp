// The sign of a camera's roll, against Debian's lib3ds: a camera looking
// along the file's +Y with a roll of 30 degrees. lib3ds's view matrix
// (lib3ds_matrix_camera) puts the world's up to the right of the picture's
// up by sin(30 degrees); render3ds --camera (the view ApplyCameraView sets
// up) and the glTF camera node must do the same.
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/camera.h>
#include <lib3ds/matrix.h>
#include <lib3ds/vector.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FileView.h"
#include "GlRecorder.h"
#include "KeyframerFixtures.h"
#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"
#include "viewer3ds/v3ds.hpp"

namespace {

using namespace kffixtures;
constexpr double kPi = 3.14159265358979323846;
constexpr float kRoll = 30.0f;  // degrees, as the file stores it

Bytes RolledCamera() {
  const Bytes camera = NamedObject(
      "CAM", {Chunk(0x4700, Cat({F32(0), F32(-50), F32(0), F32(0), F32(0), F32(0), F32(kRoll), F32(35)}))});
  return Model3ds({BoxMesh("BOX", {-1, -1, -1}, {1, 1, 1}), camera});
}

// How far to the right of the picture's up the world's up leans (the sine of
// the angle between them, positive to the right), by lib3ds.
double Lib3dsLean(const std::string& Path) {
  Lib3dsFile* file = lib3ds_file_load(Path.c_str());
  if (file == nullptr) return NAN;
  Lib3dsCamera* camera = lib3ds_file_camera_by_name(file, const_cast<char*>("CAM"));
  double lean = NAN;
  if (camera != nullptr) {
    Lib3dsMatrix view;
    lib3ds_matrix_camera(view, camera->position, camera->target, static_cast<Lib3dsFloat>(camera->roll * kPi / 180.0));
    // A point one unit above the target: its view x (right) and z (up).
    Lib3dsVector above = {camera->target[0], camera->target[1], camera->target[2] + 1}, seen, centre;
    lib3ds_vector_transform(seen, view, above);
    lib3ds_vector_transform(centre, view, camera->target);
    lean = (seen[0] - centre[0]) / std::hypot(seen[0] - centre[0], seen[2] - centre[2]);
  }
  lib3ds_file_free(file);
  return lean;
}

struct TVec {
  double X, Y, Z;
};
TVec Cross(const TVec& A, const TVec& B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }
double Dot(const TVec& A, const TVec& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TVec Unit(const TVec& A) {
  const double n = std::sqrt(Dot(A, A));
  return {A.X / n, A.Y / n, A.Z / n};
}

TEST(CameraRoll, TurnsThePictureAsLib3dsDoes) {
  const Bytes bytes = RolledCamera();
  const std::string path = ::testing::TempDir() + "rolled-camera.3ds";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  const double expected = Lib3dsLean(path);
  std::remove(path.c_str());
  ASSERT_NEAR(expected, std::sin(kRoll * kPi / 180.0), 1e-4) << "lib3ds's own view of the fixture";

  // render3ds --camera: the view's up vector, in Y-up axes (the file's Z is Y).
  v3ds::TScene scene;
  ASSERT_EQ(v3ds::LoadMemory(bytes.data(), bytes.size(), {}, scene), v3ds::TResult::Success);
  const std::vector<v3ds::TCamera> cameras = v3ds::CamerasAt(scene, 0);
  ASSERT_EQ(cameras.size(), 1u);
  glrecord::Reset();
  ApplyCameraView(cameras[0], TBoundingSphere{}, 400, 300);
  std::vector<double> look;
  for (const std::string& call : glrecord::Calls()) {
    if (call.rfind("gluLookAt(", 0) != 0) continue;
    std::stringstream in(call.substr(10));
    for (double value; in >> value;) {
      look.push_back(value);
      in.ignore(2, ',');
    }
  }
  ASSERT_EQ(look.size(), 9u);
  const TVec forward = Unit({look[3] - look[0], look[4] - look[1], look[5] - look[2]});
  const TVec up = Unit({look[6], look[7], look[8]});
  const TVec right = Unit(Cross(forward, up));
  EXPECT_NEAR(Dot({0, 1, 0}, right), expected, 1e-4) << "render3ds --camera";

  // The glTF camera node: it looks along its -Z with +Y up, +X to the right.
  v3ds_scene* loaded = nullptr;
  ASSERT_EQ(v3ds_load_memory(bytes.data(), bytes.size(), nullptr, &loaded), v3ds_result_success);
  std::vector<TGltfFile> files;
  TGltfReport report;
  std::string error;
  ASSERT_TRUE(BuildGltfFromScene(*loaded, {true, "scene"}, files, report, error)) << error;
  v3ds_scene_free(loaded);
  const std::vector<uint8_t>& glb = files.at(0).Bytes;
  const uint32_t length = glb[12] | glb[13] << 8 | glb[14] << 16 | static_cast<uint32_t>(glb[15]) << 24;
  const nlohmann::json document = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + length);
  bool found = false;
  for (const nlohmann::json& node : document["nodes"]) {
    if (!node.contains("camera")) continue;
    found = true;
    const double x = node["rotation"][0], y = node["rotation"][1], z = node["rotation"][2], w = node["rotation"][3];
    // The node's +X axis in the world: the first column of its rotation.
    const TVec nodeRight{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
    EXPECT_NEAR(Dot({0, 1, 0}, nodeRight), expected, 1e-4) << "glTF camera node";
  }
  EXPECT_TRUE(found);
}

}  // namespace
