// The browser's entry: a .3ds file and its maps, handed over in the module's
// memory, read by the headless library's memory load (no file system: names
// inside the file reach only the maps given) and written as the .glb the
// desktop converter writes for the same scene. One conversion at a time; its
// result stays until the next.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

namespace {

struct TLastConversion {
  std::vector<uint8_t> Glb;
  std::string Report;  // JSON
};

TLastConversion& Last() {
  static TLastConversion last;
  return last;
}

// The maps of the next conversion: names and bytes in the module's memory,
// owned by the worker until the conversion returns.
std::vector<std::string>& MapNames() {
  static std::vector<std::string> names;
  return names;
}

std::vector<v3ds_map_entry>& MapEntries() {
  static std::vector<v3ds_map_entry> entries;
  return entries;
}

// Asked for every name the maps given do not hold: a caller that fetches
// maps on demand (a loader given only the model's URL) learns from these what
// to fetch before converting again. Names are kept as the file gives them.
int NoteMissing(void* User, const char* Name, const void**, size_t*) {
  auto& missing = *static_cast<std::vector<std::string>*>(User);
  if (std::find(missing.begin(), missing.end(), Name) == missing.end()) missing.emplace_back(Name);
  return 0;
}

const char* KindName(v3ds_message_kind Kind) {
  switch (Kind) {
    case v3ds_message_error: return "error";
    case v3ds_message_warning: return "warning";
    case v3ds_message_info: return "info";
  }
  return "error";
}

}  // namespace

// Drops the maps named so far; called before the maps of a conversion.
extern "C" EMSCRIPTEN_KEEPALIVE void v3dsweb_clear_maps() {
  MapNames().clear();
  MapEntries().clear();
}

// One map for the next conversion; Data stays the caller's until it returns.
extern "C" EMSCRIPTEN_KEEPALIVE void v3dsweb_add_map(const char* Name, const uint8_t* Data, size_t Size) {
  MapNames().emplace_back(Name);
  MapEntries().push_back(v3ds_map_entry{nullptr, Data, Size});
}

// Converts Size bytes of a model that messages call Name, with the maps
// added; 1 when a .glb was made. The report holds {"ok", "error",
// "messages": [{"kind", "caption", "text"}], "facesLeftOut",
// "normalsMended", "missing": [names asked for and not held],
// "loadMs", "gltfMs"}.
extern "C" EMSCRIPTEN_KEEPALIVE int v3dsweb_convert(const uint8_t* Model, size_t Size, const char* Name) {
  TLastConversion& last = Last();
  last = TLastConversion{};
  std::vector<v3ds_map_entry>& maps = MapEntries();
  for (size_t i = 0; i < maps.size(); ++i) maps[i].name = MapNames()[i].c_str();
  std::vector<std::string> missing;
  v3ds_options options;
  v3ds_options_init(&options);
  options.maps = maps.data();
  options.map_count = maps.size();
  options.read_map = NoteMissing;
  options.read_map_user = &missing;
  options.name = Name;

  nlohmann::json messages = nlohmann::json::array();
  TGltfReport report;
  std::string error;
  bool converted = false;
  v3ds_scene* scene = nullptr;
  const double started = emscripten_get_now();
  double loaded = started;
  try {
    const v3ds_result result = v3ds_load_memory(Model, Size, &options, &scene);
    loaded = emscripten_get_now();
    for (size_t i = 0; scene != nullptr && i < scene->message_count; ++i) {
      const v3ds_message& message = scene->messages[i];
      messages.push_back({{"kind", KindName(message.kind)}, {"caption", message.caption}, {"text", message.text}});
    }
    if (result != v3ds_result_success || scene == nullptr) {
      error = v3ds_result_text(result == v3ds_result_success ? v3ds_result_out_of_memory : result);
    } else {
      TGltfTarget target;
      target.Binary = true;
      target.Stem = "model";
      std::vector<TGltfFile> files;
      converted = BuildGltfFromScene(*scene, target, files, report, error) && !files.empty();
      if (converted) last.Glb = std::move(files.front().Bytes);
    }
  } catch (const std::bad_alloc&) {
    error = "the model does not fit in the memory the page may take";
    converted = false;
  } catch (const std::exception& failure) {
    error = failure.what();
    converted = false;
  }
  v3ds_scene_free(scene);
  const double finished = emscripten_get_now();
  nlohmann::json document = {{"ok", converted},
                             {"error", error},
                             {"messages", messages},
                             {"facesLeftOut", report.FacesLeftOut},
                             {"normalsMended", report.NormalsMended},
                             {"missing", missing},
                             {"loadMs", loaded - started},
                             {"gltfMs", finished - loaded}};
  // Names in 3DS files are bytes of a Windows code page: anything that is no
  // UTF-8 is replaced rather than refused.
  last.Report = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  v3dsweb_clear_maps();
  return converted ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* v3dsweb_glb() { return Last().Glb.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE size_t v3dsweb_glb_size() { return Last().Glb.size(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* v3dsweb_report() { return Last().Report.c_str(); }

// Frees the last .glb once the worker has taken its copy.
extern "C" EMSCRIPTEN_KEEPALIVE void v3dsweb_release() { Last() = TLastConversion{}; }
