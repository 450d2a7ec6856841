// Fuzz target: the author's scene of arbitrary bytes through the headless
// library: the pose, placements, cameras and lights at several frames (the
// range's ends and middle, before it, far past it, not a number). Every
// matrix and value must be finite and every index inside its array. Then the
// glTF document of the whole scene, animation and all: one .glb of its own
// length whose JSON holds no number that is not finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

namespace {

void Finite(const float* Values, size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    if (!std::isfinite(Values[i])) std::abort();
  }
}

void PoseAt(const v3ds_scene& Scene, float Frame) {
  std::vector<float> matrices(16 * Scene.node_count);
  if (v3ds_scene_pose(&Scene, Frame, matrices.data()) != v3ds_result_success) std::abort();
  Finite(matrices.data(), matrices.size());
  const size_t count = v3ds_scene_placements(&Scene, Frame, nullptr, 0);
  std::vector<v3ds_placement> placements(count);
  if (v3ds_scene_placements(&Scene, Frame, placements.data(), count) != count) std::abort();
  for (const v3ds_placement& placement : placements) {
    if (placement.object < 0 || static_cast<size_t>(placement.object) >= Scene.object_count) std::abort();
    if (placement.node >= 0 && static_cast<size_t>(placement.node) >= Scene.node_count) std::abort();
    Finite(placement.matrix, 16);
  }
  std::vector<v3ds_camera> cameras(Scene.camera_count);
  if (v3ds_scene_cameras_at(&Scene, Frame, cameras.data(), cameras.size()) != Scene.camera_count) std::abort();
  for (const v3ds_camera& camera : cameras) {
    Finite(camera.position, 3);
    Finite(camera.target, 3);
    Finite(&camera.roll, 1);
    Finite(&camera.fov, 1);
  }
  std::vector<v3ds_light> lights(Scene.light_count);
  if (v3ds_scene_lights_at(&Scene, Frame, lights.data(), lights.size()) != Scene.light_count) std::abort();
  for (const v3ds_light& light : lights) {
    Finite(light.position, 3);
    Finite(light.color, 3);
    Finite(light.target, 3);
    const float angles[] = {light.hotspot, light.falloff, light.roll, light.multiplier};
    Finite(angles, 4);
  }
}

// The writer spells a number that is not finite as a string: none may be
// anywhere but in names.
void NoneNotFinite(const nlohmann::json& Value, const std::string& Key) {
  if (Value.is_string() && Key != "name") {
    const std::string& text = Value.get_ref<const std::string&>();
    if (text == "NaN" || text == "Infinity" || text == "-Infinity") std::abort();
  } else if (Value.is_object()) {
    for (const auto& [key, item] : Value.items()) NoneNotFinite(item, key);
  } else if (Value.is_array()) {
    for (const nlohmann::json& item : Value) NoneNotFinite(item, Key);
  }
}

void Document(const v3ds_scene& Scene) {
  std::vector<TGltfFile> files;
  TGltfReport report;
  std::string error;
  if (!BuildGltfFromScene(Scene, {true, "fuzz"}, files, report, error)) {
    if (error.empty()) std::abort();
    return;
  }
  if (files.size() != 1) std::abort();
  const std::vector<uint8_t>& glb = files[0].Bytes;
  if (glb.size() < 20 || glb.size() % 4 != 0) std::abort();
  const uint32_t length = glb[8] | glb[9] << 8 | glb[10] << 16 | static_cast<uint32_t>(glb[11]) << 24;
  const uint32_t jsonLength = glb[12] | glb[13] << 8 | glb[14] << 16 | static_cast<uint32_t>(glb[15]) << 24;
  if (length != glb.size() || jsonLength > glb.size() - 20) std::abort();
  const nlohmann::json json = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength);
  NoneNotFinite(json, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  v3ds_options options;
  v3ds_options_init(&options);
  options.decode_images = 0;
  v3ds_scene* scene = nullptr;
  v3ds_load_memory(Data, Size, &options, &scene);
  if (scene == nullptr) return 0;
  for (size_t n = 0; n < scene->node_count; ++n) {
    const int32_t parent = scene->nodes[n].parent;
    if (parent >= 0 && static_cast<size_t>(parent) >= scene->node_count) std::abort();
  }
  const float first = static_cast<float>(scene->first_frame), last = static_cast<float>(scene->last_frame);
  for (const float frame : {first, 0.5f * (first + last), last, first - 7.0f, last * 3.0f + 1e6f, NAN}) PoseAt(*scene, frame);
  Document(*scene);
  v3ds_scene_free(scene);
  return 0;
}
