// Fuzz target: a whole model load from arbitrary bytes, with texture maps
// served from the same input (after "#IMAGE#"). First the headless library
// loads it from memory, its map callback serving those bytes under every
// name, and every array of the scene is read through. Then the real image
// readers get the maps through the viewer's load: the loaded model is drawn as the loader draws it and as its authored scene,
// whose vertex-array draws the recording GL reads corner by corner, and then
// converted to a .glb in memory.
#include <cstdlib>

#include "AuthoredScene.h"
#include "FuzzSupport.h"
#include "GlbConversion.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.h"

namespace {

struct TServedMap {
  const std::vector<uint8_t>* Bytes;
  int Calls = 0;
};

int ServeMap(void* User, const char*, const void** Data, size_t* Size) {
  auto* served = static_cast<TServedMap*>(User);
  ++served->Calls;
  *Data = served->Bytes->data();
  *Size = served->Bytes->size();
  return 1;
}

// Reads every value the scene points to, so that a pointer or count that
// is wrong shows up under the sanitizers; returns a sum nothing can skip.
uint64_t ReadThrough(const v3ds_scene& Scene) {
  uint64_t sum = Scene.version;
  for (size_t o = 0; o < Scene.object_count; ++o) {
    const v3ds_object& object = Scene.objects[o];
    for (size_t i = 0; i < object.vertex_count * 3; ++i) sum += object.positions[i] != 0 || object.normals[i] != 0;
    for (size_t i = 0; i < object.vertex_count * 2; ++i) sum += object.texcoords[i] != 0;
    for (size_t i = 0; i < object.index_count; ++i) {
      if (object.indices[i] >= object.vertex_count) std::abort();
    }
    for (size_t b = 0; b < object.batch_count; ++b) {
      const v3ds_batch& batch = object.batches[b];
      if (batch.material >= static_cast<int32_t>(Scene.material_count) ||
          uint64_t{batch.first_index} + batch.index_count > object.index_count) {
        std::abort();
      }
    }
  }
  for (size_t m = 0; m < Scene.material_count; ++m) {
    sum += Scene.materials[m].name[0];
    if (Scene.materials[m].image >= static_cast<int32_t>(Scene.image_count)) std::abort();
  }
  for (size_t i = 0; i < Scene.image_count; ++i) {
    const v3ds_image& image = Scene.images[i];
    const size_t bytes = size_t{image.width} * image.height * 4;
    for (size_t at = 0; at < bytes; at += 4093) sum += image.rgba[at];
    if (image.encoded_size > 0) sum += image.encoded[image.encoded_size - 1];
  }
  for (size_t i = 0; i < Scene.message_count; ++i) sum += Scene.messages[i].text[0] + Scene.messages[i].subject[0];
  return sum;
}

void LoadHeadless(const std::vector<uint8_t>& Model, const std::vector<uint8_t>& Image) {
  TServedMap served{&Image};
  v3ds_options options;
  v3ds_options_init(&options);
  options.image_budget = uint64_t{256} << 20;
  options.read_map = ServeMap;
  options.read_map_user = &served;
  v3ds_scene* scene = nullptr;
  v3ds_load_memory(Model.data(), Model.size(), &options, &scene);
  if (scene == nullptr) std::abort();  // only out of memory hands none
  volatile uint64_t sum = ReadThrough(*scene);
  (void)sum;
  // Each name is asked for once.
  if (served.Calls > static_cast<int>(scene->image_count)) std::abort();
  v3ds_scene_free(scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzsupport::StartInput();
  std::vector<uint8_t> model, image;
  fuzzsupport::Split(Data, Size, fuzzsupport::kImageSeparator, model, image);
  LoadHeadless(model, image);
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
