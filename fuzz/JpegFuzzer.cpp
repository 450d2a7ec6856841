// Fuzz target: the JPEG reader on arbitrary bytes, in resource mode.
#include "FuzzSupport.h"
#include "Resources.h"
#include "Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzsupport::StartInput();
  RegisterResource("fuzz", "JPEG", std::vector<uint8_t>(Data, Data + Size));
  uint32_t textureId = 0;
  try {
    TextureFromJPEG("fuzz.jpg", textureId, true);
  } catch (const ETextureError&) {
    // A picture that fails to decode is raised on purpose.
  }
  UnregisterResource("fuzz", "JPEG");
  return 0;
}
