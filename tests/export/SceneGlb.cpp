// sceneglb FILE OUT.glb: the glTF document of FILE's whole scene as the
// headless library loads it, for the browser tests.
#include <cstdio>
#include <string>
#include <vector>

#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sceneglb FILE OUT.glb\n");
    return 2;
  }
  v3ds_scene* scene = nullptr;
  const v3ds_result result = v3ds_load_file(argv[1], nullptr, &scene);
  std::vector<TGltfFile> files;
  TGltfReport report;
  std::string error;
  const bool made = result == v3ds_result_success && BuildGltfFromScene(*scene, {true, "scene"}, files, report, error);
  v3ds_scene_free(scene);
  std::FILE* out = made ? std::fopen(argv[2], "wb") : nullptr;
  if (out == nullptr || std::fwrite(files[0].Bytes.data(), 1, files[0].Bytes.size(), out) != files[0].Bytes.size()) {
    std::fprintf(stderr, "sceneglb: %s: %s\n", argv[1], made ? "cannot write" : error.c_str());
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
