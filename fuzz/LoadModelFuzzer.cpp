// Fuzz target: a whole model load from arbitrary bytes, with texture maps
// served from the same input (after "#IMAGE#") to the real image readers.
// The loaded model is drawn as the loader draws it and as its authored scene,
// whose vertex-array draws the recording GL reads corner by corner, and then
// converted to a .glb in memory.
#include <cstdlib>

#include "AuthoredScene.h"
#include "FuzzSupport.h"
#include "GlbConversion.h"
#include "Unit3DS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzsupport::StartInput();
  std::vector<uint8_t> model, image;
  fuzzsupport::Split(Data, Size, fuzzsupport::kImageSeparator, model, image);
  fuzzsupport::TFuzzFileSystem files("fuzz.3ds", std::move(model), std::move(image));
  TFileSystem* previous = SetFileSystem(&files);
  {
    T3DModel loaded;
    loaded.LoadFromFile("fuzz.3ds");
    loaded.Draw();
    TAuthoredScene::Build(loaded).Draw();
  }
  fuzzsupport::ConvertToGlbInMemory("fuzz.3ds");
  SetFileSystem(previous);
  // Every reader must have closed what it opened.
  if (files.OpenCount() != 0) std::abort();
  return 0;
}
