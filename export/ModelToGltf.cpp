// ConvertModelFile, ConvertModel: a load through the headless library, then
// the document of its scene.
#include "ModelToGltf.h"

#include <cmath>
#include <filesystem>
#include <list>
#include <memory>

#include "FileAccess.h"
#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

namespace {

struct TSceneFree {
  void operator()(v3ds_scene* Scene) const { v3ds_scene_free(Scene); }
};
using TScenePointer = std::unique_ptr<v3ds_scene, TSceneFree>;

bool Finite(const float* P) { return std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]); }

// A triangle whose corners all lie on one line (or one point) draws no pixel.
bool HasArea(const float* A, const float* B, const float* C) {
  const double u[3] = {double(B[0]) - A[0], double(B[1]) - A[1], double(B[2]) - A[2]};
  const double v[3] = {double(C[0]) - A[0], double(C[1]) - A[1], double(C[2]) - A[2]};
  return u[1] * v[2] - u[2] * v[1] != 0 || u[2] * v[0] - u[0] * v[2] != 0 || u[0] * v[1] - u[1] * v[0] != 0;
}

// Some triangle of the scene draws: finite corners spanning an area. (The
// scene holds only faces whose corners exist.)
bool HasDrawnTriangle(const v3ds_scene& Scene) {
  for (size_t o = 0; o < Scene.object_count; ++o) {
    const v3ds_object& object = Scene.objects[o];
    for (size_t i = 0; i + 2 < object.index_count; i += 3) {
      const uint32_t* corner = object.indices + i;
      if (corner[0] >= object.vertex_count || corner[1] >= object.vertex_count || corner[2] >= object.vertex_count) continue;
      const float *a = object.positions + 3 * corner[0], *b = object.positions + 3 * corner[1],
                  *c = object.positions + 3 * corner[2];
      if (Finite(a) && Finite(b) && Finite(c) && HasArea(a, b, c)) return true;
    }
  }
  return false;
}

// The document of a loaded scene, with the load's messages; Result says what
// a refused load was.
bool Convert(v3ds_result Loaded, TScenePointer Scene, const std::string& File, const TGltfTarget& Target,
             TConversion& Result, std::string& Error) {
  switch (Loaded) {
    case v3ds_result_success: break;
    case v3ds_result_not_3ds: Error = File + " is not a 3DS file (it does not start with a main chunk)"; return false;
    case v3ds_result_file_not_found: Error = "cannot open " + File; return false;
    default: Error = File + ": " + v3ds_result_text(Loaded); return false;
  }
  for (size_t m = 0; m < Scene->message_count; ++m) {
    Result.Messages.push_back({Scene->messages[m].caption, Scene->messages[m].text});
  }
  Result.NothingToDraw = !HasDrawnTriangle(*Scene);
  // The document keeps the scene: its buffer reads the objects' arrays there.
  const v3ds_scene& scene = *Scene;
  const std::shared_ptr<const void> holds(Scene.release(), TSceneFree());
  return MakeGltfFromScene(scene, Target, Result.Document, Result.Report, Result.Notes, Error, holds);
}

// The whole file through the current file system; false when it cannot be read.
bool ReadWhole(const std::string& Name, std::vector<uint8_t>& Bytes) {
  TFile file = TFile::Open(Name);
  const int64_t size = file.IsOpen() ? file.Size() : -1;
  if (size < 0) return false;
  Bytes.resize(static_cast<size_t>(size));
  return size == 0 || file.Read(Bytes.data(), size) == size;
}

// The library's map callback: the map through the current file system, kept
// until the load returns.
int ReadMapThroughFileSystem(void* User, const char* Name, const void** Data, size_t* Size) {
  auto& kept = *static_cast<std::list<std::vector<uint8_t>>*>(User);
  std::vector<uint8_t> bytes;
  if (!ReadWhole(Name, bytes)) return 0;
  kept.push_back(std::move(bytes));
  *Data = kept.back().data();
  *Size = kept.back().size();
  return 1;
}

}  // namespace

bool ConvertModelFile(const std::string& File, const TConversionOptions& Options, const TGltfTarget& Target,
                      TConversion& Result, std::string& Error) {
  Result = TConversion{};
  // The file the user named is opened wherever a link to it leads; its maps
  // are looked for beside the file itself.
  std::error_code noLink;
  const std::filesystem::path real = std::filesystem::canonical(File, noLink);
  const std::string path = noLink ? File : real.string();
  std::vector<const char*> folders;
  for (const std::string& folder : Options.MapFolders) folders.push_back(folder.c_str());
  v3ds_options options;
  v3ds_options_init(&options);
  options.map_folders = folders.data();
  options.map_folder_count = folders.size();
  options.confine = Options.Confine ? 1 : 0;
  options.image_budget = Options.ImageBudget;
  v3ds_scene* loaded = nullptr;
  const v3ds_result result = v3ds_load_file(path.c_str(), &options, &loaded);
  TScenePointer scene(loaded);
  if (!scene && result == v3ds_result_success) {
    Error = File + ": " + v3ds_result_text(v3ds_result_out_of_memory);
    return false;
  }
  return Convert(result, std::move(scene), File, Target, Result, Error);
}

bool ConvertModel(const std::string& FileName, const TGltfTarget& Target, TConversion& Result, std::string& Error) {
  Result = TConversion{};
  // The model's bytes go straight from the file into a buffer that is not
  // zero-filled first (a pass over every page of a large file for nothing).
  TFile file = TFile::Open(FileName);
  const int64_t size = file.IsOpen() ? file.Size() : -1;
  std::unique_ptr<uint8_t[]> model(size > 0 ? new uint8_t[static_cast<size_t>(size)] : nullptr);
  if (size < 0 || (size > 0 && file.Read(model.get(), size) != size)) {
    Error = "cannot open " + FileName;
    return false;
  }
  file.Close();
  std::list<std::vector<uint8_t>> maps;
  v3ds_options options;
  v3ds_options_init(&options);
  options.read_map = ReadMapThroughFileSystem;
  options.read_map_user = &maps;
  options.name = FileName.c_str();
  v3ds_scene* loaded = nullptr;
  const v3ds_result result = v3ds_load_memory(model.get(), static_cast<size_t>(size), &options, &loaded);
  model.reset();
  TScenePointer scene(loaded);
  if (!scene && result == v3ds_result_success) {
    Error = FileName + ": " + v3ds_result_text(v3ds_result_out_of_memory);
    return false;
  }
  return Convert(result, std::move(scene), FileName, Target, Result, Error);
}
