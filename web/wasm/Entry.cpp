// The browser's entry: a .3ds file and its maps, which the worker lays out in
// the module's in-memory file system, converted to a .glb the way convert3ds
// converts a file (maps confined to the files given), with the loader's
// messages. One conversion at a time; its result stays until the next.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "MessageBox.h"
#include "ModelToGltf.h"

namespace {

struct TLastConversion {
  std::vector<uint8_t> Glb;
  std::string Report;  // JSON
};

TLastConversion& Last() {
  static TLastConversion last;
  return last;
}

}  // namespace

// Converts the model at ModelPath; 1 when a .glb was made. The report holds
// {"ok", "error", "messages": [{"caption", "text"}], "notes", "facesLeftOut",
// "normalsMended"}.
extern "C" EMSCRIPTEN_KEEPALIVE int v3dsweb_convert(const char* ModelPath) {
  TLastConversion& last = Last();
  last = TLastConversion{};
  nlohmann::json messages = nlohmann::json::array();
  TMessageBoxHandler previous = SetMessageBoxHandler([&](const std::string& Text, const std::string& Caption) {
    messages.push_back({{"caption", Caption}, {"text", Text}});
  });
  TGltfTarget target;
  target.Binary = true;
  target.Stem = "model";
  TMapSearchOptions search;
  search.Confine = true;  // names inside the file reach only the files the user gave
  TConversion conversion;
  std::string error;
  bool converted = false;
  try {
    converted = ConvertModelFile(ModelPath, search, target, conversion, error) && !conversion.Files.empty();
  } catch (const std::bad_alloc&) {
    error = "the model does not fit in the memory the page may take";
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  SetMessageBoxHandler(std::move(previous));
  nlohmann::json report = {{"ok", converted},
                           {"error", error},
                           {"messages", messages},
                           {"notes", conversion.Notes},
                           {"facesLeftOut", conversion.Report.FacesLeftOut},
                           {"normalsMended", conversion.Report.NormalsMended}};
  if (converted) last.Glb = std::move(conversion.Files.front().Bytes);
  // Names in 3DS files are bytes of a Windows code page: anything that is no
  // UTF-8 is replaced rather than refused.
  last.Report = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return converted ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* v3dsweb_glb() { return Last().Glb.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE size_t v3dsweb_glb_size() { return Last().Glb.size(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* v3dsweb_report() { return Last().Report.c_str(); }
