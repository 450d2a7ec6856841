// The browser's entry: a .3ds file and its maps, which the worker lays out in
// the module's in-memory file system, converted to a .glb the way convert3ds
// converts a file (loaded by the headless library, maps confined to the files
// given), with the load's messages. One conversion at a time; its result stays until the next.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "MapSearch.h"
#include "ModelToGltf.h"

namespace {

// The map search over the in-memory disk, noting every name the loader asks
// for that is not found: a caller that fetches maps on demand (a loader
// given only the model's URL) learns from these what to fetch before
// converting again. Names are kept as the file gives them.
class TNotingFileSystem : public TFileSystem {
 public:
  explicit TNotingFileSystem(TFileSystem& Inner) : Inner(Inner) {}
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override {
    std::unique_ptr<TFileBackend> file = Inner.Open(Name);
    if (file == nullptr) Note(Name);
    return file;
  }
  bool Exists(const std::string& Name) override {
    const bool exists = Inner.Exists(Name);
    if (!exists) Note(Name);
    return exists;
  }
  std::vector<std::string> Missing;

 private:
  void Note(const std::string& Name) {
    if (std::find(Missing.begin(), Missing.end(), Name) == Missing.end()) Missing.push_back(Name);
  }
  TFileSystem& Inner;
};

struct TLastConversion {
  std::vector<uint8_t> Glb;
  std::string Report;  // JSON
};

TLastConversion& Last() {
  static TLastConversion last;
  return last;
}

}  // namespace

// Converts the model named ModelName in Folder; 1 when a .glb was made. The report holds
// {"ok", "error", "messages": [{"caption", "text"}], "notes", "facesLeftOut",
// "normalsMended", "missing": [names asked for and not held]}.
extern "C" EMSCRIPTEN_KEEPALIVE int v3dsweb_convert(const char* Folder, const char* ModelName) {
  TLastConversion& last = Last();
  last = TLastConversion{};
  nlohmann::json messages = nlohmann::json::array();
  TGltfTarget target;
  target.Binary = true;
  target.Stem = "model";
  TMapSearchOptions where;
  where.ModelFolder = Folder;
  where.Confine = true;  // names inside the file reach only the files the user gave
  TMapSearchFileSystem search(where);
  TNotingFileSystem noting(search);
  TScopedFileSystem installed(noting);
  TConversion conversion;
  std::string error;
  bool converted = false;
  try {
    converted = ConvertModel(ModelName, target, conversion, error);
  } catch (const std::bad_alloc&) {
    error = "the model does not fit in the memory the page may take";
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  for (const TConversionMessage& message : conversion.Messages) {
    messages.push_back({{"caption", message.Caption}, {"text", message.Text}});
  }
  if (converted) {
    std::vector<TGltfFile> files = GltfFiles(conversion.Document);
    converted = !files.empty();
    if (converted) last.Glb = std::move(files.front().Bytes);
  }
  nlohmann::json report = {{"ok", converted},
                           {"error", error},
                           {"messages", messages},
                           {"notes", conversion.Notes},
                           {"facesLeftOut", conversion.Report.FacesLeftOut},
                           {"normalsMended", conversion.Report.NormalsMended},
                           {"missing", noting.Missing}};
  // Names in 3DS files are bytes of a Windows code page: anything that is no
  // UTF-8 is replaced rather than refused.
  last.Report = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return converted ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* v3dsweb_glb() { return Last().Glb.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE size_t v3dsweb_glb_size() { return Last().Glb.size(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* v3dsweb_report() { return Last().Report.c_str(); }
