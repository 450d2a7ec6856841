// The load_model target's second use of each input: the converter makes a
// .glb of it in memory, pictures and all. It either refuses the input with a
// reason or gives one file whose container length is its own.
#pragma once

#include <cstdlib>
#include <string>

#include "ModelToGltf.h"

namespace fuzzsupport {

inline void ConvertToGlbInMemory(const std::string& ModelName) {
  TConversion conversion;
  std::string error;
  if (!ConvertModel(ModelName, {true, "fuzz"}, conversion, error)) {
    if (error.empty()) std::abort();
    return;
  }
  const std::vector<TGltfFile> files = GltfFiles(conversion.Document);
  if (files.size() != 1) std::abort();
  const std::vector<uint8_t>& glb = files[0].Bytes;
  if (glb.size() < 20 || glb.size() % 4 != 0) std::abort();
  const uint32_t length = glb[8] | glb[9] << 8 | glb[10] << 16 | static_cast<uint32_t>(glb[11]) << 24;
  if (length != glb.size()) std::abort();
}

}  // namespace fuzzsupport
