// The C interface: a scene value of the C++ load held together with the C
// structs that point into it, freed as one. No exception crosses it.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "viewer3ds/v3ds.h"
#include "viewer3ds/v3ds.hpp"

namespace {

// Owns the loaded scene and the C arrays built from it; every pointer handed to C points into
// Scene or into these vectors, so none of them may change after Fill.
struct TSceneData {
  v3ds::TScene Scene;
  std::vector<v3ds_object> Objects;
  std::vector<v3ds_material> Materials;
  std::vector<v3ds_material_extras> MaterialExtras;  // by material
  std::vector<v3ds_map_ref> SelfIllumMaps;           // by material
  std::vector<v3ds_image> Images;
  std::vector<v3ds_message> Messages;
  std::vector<v3ds_batch> Batches;
  std::vector<v3ds_node> Nodes;
  std::vector<v3ds_camera> Cameras;
  std::vector<v3ds_light> Lights;
};

// What v3ds_scene points at; the caller's pointer is the first member's.
struct TSceneHolder {
  // Kept as the first member so the caller's v3ds_scene pointer is also the holder's address; the
  // static_assert keeps the layout where that cast is defined.
  v3ds_scene Scene;
  TSceneData* Data;
};
static_assert(std::is_standard_layout_v<TSceneHolder>);

template <typename T>
const T* DataOrNull(const std::vector<T>& Values) {
  // Gives null rather than whatever data() returns for an empty vector, so C callers can test the
  // pointer.
  return Values.empty() ? nullptr : Values.data();
}

// Empty names become null, so C sees no texture rather than an empty string.
const char* NullWhenEmpty(const std::string& Text) { return Text.empty() ? nullptr : Text.c_str(); }

// The array sizes must agree at compile time, so a mismatch in the C struct does not build.
template <size_t N>
void Copy(const float (&From)[N], float (&To)[N]) {
  for (size_t i = 0; i < N; ++i) To[i] = From[i];
}

// Name is the scene's own copy, which lives as long as the scene.
v3ds_camera PlainCamera(const v3ds::TCamera& Camera, const std::string& Name) {
  v3ds_camera plain{};
  // The pointer is only valid while Name lives, hence the scene's own string.
  plain.name = Name.c_str();
  Copy(Camera.Position, plain.position);
  Copy(Camera.Target, plain.target);
  plain.roll = Camera.Roll;
  plain.lens = Camera.Lens;
  plain.fov = Camera.Fov;
  plain.has_ranges = Camera.HasRanges ? 1 : 0;
  plain.near_range = Camera.Near;
  plain.far_range = Camera.Far;
  return plain;
}

v3ds_light PlainLight(const v3ds::TLight& Light, const std::string& Name) {
  v3ds_light plain{};
  plain.name = Name.c_str();
  plain.spot = Light.Spot ? 1 : 0;
  Copy(Light.Position, plain.position);
  Copy(Light.Color, plain.color);
  plain.off = Light.Off ? 1 : 0;
  plain.multiplier = Light.Multiplier;
  plain.attenuation = Light.Attenuation ? 1 : 0;
  plain.inner_range = Light.InnerRange;
  plain.outer_range = Light.OuterRange;
  Copy(Light.Target, plain.target);
  plain.hotspot = Light.Hotspot;
  plain.falloff = Light.Falloff;
  plain.roll = Light.Roll;
  return plain;
}

// Adds nodes, cameras, lights and the scene-wide settings after Fill has done objects, materials,
// images and messages.
void FillScene(TSceneData& Data, v3ds_scene& Out) {
  const v3ds::TScene& scene = Data.Scene;
  for (const v3ds::TNode& node : scene.Nodes) {
    v3ds_node plain{};
    plain.name = node.Name.c_str();
    plain.instance = node.Instance.c_str();
    // The cast is direct, so the C and C++ node type values must stay in step.
    plain.type = static_cast<v3ds_node_type>(node.Type);
    plain.id = node.Id;
    plain.parent = node.Parent;
    plain.object = node.Object;
    Copy(node.Pivot, plain.pivot);
    Data.Nodes.push_back(plain);
  }
  for (const v3ds::TCamera& camera : scene.Cameras) Data.Cameras.push_back(PlainCamera(camera, camera.Name));
  for (const v3ds::TLight& light : scene.Lights) Data.Lights.push_back(PlainLight(light, light.Name));
  Out.has_keyframer = scene.HasKeyframer ? 1 : 0;
  Out.node_count = Data.Nodes.size();
  Out.nodes = DataOrNull(Data.Nodes);
  Out.first_frame = scene.FirstFrame;
  Out.last_frame = scene.LastFrame;
  Out.camera_count = Data.Cameras.size();
  Out.cameras = DataOrNull(Data.Cameras);
  Out.light_count = Data.Lights.size();
  Out.lights = DataOrNull(Data.Lights);
  Out.has_ambient = scene.HasAmbient ? 1 : 0;
  Copy(scene.Ambient, Out.ambient);
  Out.has_background = scene.HasBackground ? 1 : 0;
  Out.use_background = scene.UseBackground ? 1 : 0;
  Copy(scene.Background, Out.background);
  Out.master_scale = scene.MasterScale;
}

// Recovers the owning holder from the caller's pointer; null passes through as null.
const TSceneData* DataOf(const v3ds_scene* Scene) {
  return Scene == nullptr ? nullptr : reinterpret_cast<const TSceneHolder*>(Scene)->Data;
}

void Fill(TSceneData& Data, v3ds_scene& Out) {
  const v3ds::TScene& scene = Data.Scene;
  size_t batches = 0;
  for (const v3ds::TObject& object : scene.Objects) batches += object.Batches.size();
  // Reserving the full total first keeps Batches from reallocating, since each object below keeps
  // a pointer into it taken during the loop.
  Data.Batches.reserve(batches);
  for (const v3ds::TObject& object : scene.Objects) {
    const size_t first = Data.Batches.size();
    for (const v3ds::TBatch& batch : object.Batches) Data.Batches.push_back({batch.Material, batch.FirstIndex, batch.IndexCount});
    v3ds_object plain{};
    plain.name = object.Name.c_str();
    plain.vertex_count = object.VertexCount();
    plain.positions = DataOrNull(object.Positions);
    plain.normals = DataOrNull(object.Normals);
    plain.texcoords = DataOrNull(object.TexCoords);
    plain.index_count = object.Indices.size();
    plain.indices = DataOrNull(object.Indices);
    plain.batch_count = object.Batches.size();
    // Each object gets its own slice of the shared batch array, starting at the index it had
    // before its batches were added.
    plain.batches = object.Batches.empty() ? nullptr : Data.Batches.data() + first;
    Data.Objects.push_back(plain);
  }
  for (const v3ds::TMaterial& material : scene.Materials) {
    v3ds_material plain{};
    plain.name = material.Name.c_str();
    for (int i = 0; i < 4; ++i) {
      plain.ambient[i] = material.Ambient[i];
      plain.diffuse[i] = material.Diffuse[i];
      plain.specular[i] = material.Specular[i];
    }
    plain.shininess = material.Shininess;
    plain.transparency = material.Transparency;
    plain.two_sided = material.TwoSided ? 1 : 0;
    plain.texture = NullWhenEmpty(material.Texture);
    plain.image = material.Image;
    plain.has_map = material.HasMap ? 1 : 0;
    // Braced in field order, so it must follow the layout of the C map struct.
    plain.map = {material.Map.Tiling, material.Map.UScale, material.Map.VScale, material.Map.UOffset,
                 material.Map.VOffset, material.Map.Rotation};
    Data.Materials.push_back(plain);
    // Extras and self-illumination maps get one entry per material, in the same order, so
    // material_count covers all three arrays.
    v3ds_material_extras extras{};
    extras.opacity_texture = NullWhenEmpty(material.OpacityTexture);
    extras.opacity_image = material.OpacityImage;
    extras.opacity_map = {material.OpacityMap.Tiling, material.OpacityMap.UScale, material.OpacityMap.VScale,
                          material.OpacityMap.UOffset, material.OpacityMap.VOffset, material.OpacityMap.Rotation};
    extras.has_self_illum = material.HasSelfIllum ? 1 : 0;
    extras.self_illum = material.SelfIllum;
    Data.MaterialExtras.push_back(extras);
    const v3ds::TMapTransform& glow = material.SelfIllumMap;
    Data.SelfIllumMaps.push_back({NullWhenEmpty(material.SelfIllumTexture), material.SelfIllumImage,
                                  {glow.Tiling, glow.UScale, glow.VScale, glow.UOffset, glow.VOffset, glow.Rotation}});
  }
  for (const v3ds::TImage& image : scene.Images) {
    v3ds_image plain{};
    plain.name = image.Name.c_str();
    plain.path = image.Path.c_str();
    plain.width = image.Width;
    plain.height = image.Height;
    plain.rgba = DataOrNull(image.Rgba);
    plain.encoded = DataOrNull(image.Encoded);
    plain.encoded_size = image.Encoded.size();
    plain.mime_type = image.MimeType.c_str();
    Data.Images.push_back(plain);
  }
  for (const v3ds::TMessage& message : scene.Messages) {
    Data.Messages.push_back({static_cast<v3ds_message_kind>(message.Kind), message.Caption.c_str(), message.Text.c_str(),
                             message.Subject.c_str()});
  }
  Out.version = scene.Version;
  Out.object_count = Data.Objects.size();
  Out.objects = DataOrNull(Data.Objects);
  Out.material_count = Data.Materials.size();
  Out.materials = DataOrNull(Data.Materials);
  Out.material_extras = DataOrNull(Data.MaterialExtras);
  Out.self_illum_maps = DataOrNull(Data.SelfIllumMaps);
  Out.image_count = Data.Images.size();
  Out.images = DataOrNull(Data.Images);
  Out.message_count = Data.Messages.size();
  Out.messages = DataOrNull(Data.Messages);
  FillScene(Data, Out);
}

// A null Options keeps TOptions' own defaults; a nonzero count with a null array, or a null entry,
// makes the call fail with invalid_argument.
bool ReadOptions(const v3ds_options* Options, v3ds::TOptions& Out) {
  if (Options == nullptr) return true;
  if ((Options->map_folder_count > 0 && Options->map_folders == nullptr) ||
      (Options->map_count > 0 && Options->maps == nullptr)) {
    return false;
  }
  for (size_t i = 0; i < Options->map_folder_count; ++i) {
    if (Options->map_folders[i] == nullptr) return false;
    Out.MapFolders.emplace_back(Options->map_folders[i]);
  }
  Out.Confine = Options->confine != 0;
  Out.ImageBudget = Options->image_budget;
  Out.DecodeImages = Options->decode_images != 0;
  for (size_t i = 0; i < Options->map_count; ++i) {
    const v3ds_map_entry& entry = Options->maps[i];
    if (entry.name == nullptr || (entry.data == nullptr && entry.size > 0)) return false;
    Out.Maps.push_back({entry.name, entry.data, entry.size});
  }
  if (Options->read_map != nullptr) {
    v3ds_read_map read = Options->read_map;
    void* user = Options->read_map_user;
    // Wraps the C callback: outputs are cleared first, and success needs a nonzero return and data
    // unless the size is zero.
    Out.ReadMap = [read, user](const std::string& Name, const void*& Data, size_t& Size) {
      Data = nullptr;
      Size = 0;
      return read(user, Name.c_str(), &Data, &Size) != 0 && (Data != nullptr || Size == 0);
    };
  }
  if (Options->name != nullptr) Out.Name = Options->name;
  return true;
}

// Runs Load into a new scene and hands it out, also on failure when there
// is one to hand.
template <typename TLoad>
v3ds_result Run(const v3ds_options* Options, v3ds_scene** Out, TLoad&& Load) noexcept {
  if (Out == nullptr) return v3ds_result_invalid_argument;
  *Out = nullptr;
  try {
    v3ds::TOptions options;
    // Bad options fail before any scene exists, so *Out stays null.
    if (!ReadOptions(Options, options)) return v3ds_result_invalid_argument;
    auto data = std::make_unique<TSceneData>();
    // The load result is kept rather than tested: even a failed load hands out its partial scene
    // and messages.
    const v3ds::TResult result = Load(options, data->Scene);
    auto holder = std::make_unique<TSceneHolder>();
    holder->Scene = {};
    Fill(*data, holder->Scene);
    // Data is released into the holder only after Fill succeeds; until then both unique_ptrs free
    // what was built if something throws.
    holder->Data = data.release();
    *Out = &holder.release()->Scene;
    return static_cast<v3ds_result>(result);
  } catch (...) {
    // Any exception, not only bad_alloc, is reported as out of memory, with *Out left null.
    return v3ds_result_out_of_memory;
  }
}

// Placements into the caller's array: at most Capacity written, all counted.
template <typename TPlace>
size_t WritePlacements(const v3ds_scene* Scene, v3ds_placement* Out, size_t Capacity, TPlace&& Place) {
  const TSceneData* data = DataOf(Scene);
  if (data == nullptr) return 0;
  try {
    const std::vector<v3ds::TPlacement> placements = Place(data->Scene);
    // Writes at most Capacity entries but returns the full count: with 5 placements and capacity
    // 3, three are written and 5 is returned, so a call with zero capacity gives the size needed.
    for (size_t i = 0; i < placements.size() && i < Capacity && Out != nullptr; ++i) {
      Out[i].object = placements[i].Object;
      Out[i].node = placements[i].Node;
      Copy(placements[i].Matrix, Out[i].matrix);
    }
    return placements.size();
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

void v3ds_options_init(v3ds_options* options) {
  if (options == nullptr) return;
  *options = {};
  options->confine = 1;
  // The default image budget is 2^30 bytes.
  options->image_budget = uint64_t{1} << 30;
  options->decode_images = 1;
  options->name = "model.3ds";
}

// A null path fails before options are read, still clearing *out when it can.
v3ds_result v3ds_load_file(const char* path, const v3ds_options* options, v3ds_scene** out) {
  if (path == nullptr) {
    if (out != nullptr) *out = nullptr;
    return v3ds_result_invalid_argument;
  }
  return Run(options, out, [path](const v3ds::TOptions& Options, v3ds::TScene& Scene) {
    return v3ds::LoadFile(path, Options, Scene);
  });
}

v3ds_result v3ds_load_memory(const void* data, size_t size, const v3ds_options* options, v3ds_scene** out) {
  // A null pointer is accepted only with zero size.
  if (data == nullptr && size > 0) {
    if (out != nullptr) *out = nullptr;
    return v3ds_result_invalid_argument;
  }
  return Run(options, out, [data, size](const v3ds::TOptions& Options, v3ds::TScene& Scene) {
    return v3ds::LoadMemory(data, size, Options, Scene);
  });
}

// Only a scene from the load functions can be freed here: the cast assumes it is the first member
// of a TSceneHolder; the scene data goes first, then the holder.
void v3ds_scene_free(v3ds_scene* scene) {
  if (scene == nullptr) return;
  auto* holder = reinterpret_cast<TSceneHolder*>(scene);
  delete holder->Data;
  delete holder;
}

v3ds_result v3ds_scene_pose(const v3ds_scene* scene, float frame, float* matrices) {
  const TSceneData* data = DataOf(scene);
  // A null buffer is only allowed when there are no nodes.
  if (data == nullptr || (matrices == nullptr && scene->node_count > 0)) return v3ds_result_invalid_argument;
  try {
    const std::vector<float> pose = v3ds::PoseAt(data->Scene, frame);
    // The buffer must hold every float PoseAt returns; its size is not checked here.
    std::copy(pose.begin(), pose.end(), matrices);
    return v3ds_result_success;
  } catch (...) {
    return v3ds_result_out_of_memory;
  }
}

v3ds_result v3ds_scene_local_pose(const v3ds_scene* scene, float frame, float* trs) {
  const TSceneData* data = DataOf(scene);
  if (data == nullptr || (trs == nullptr && scene->node_count > 0)) return v3ds_result_invalid_argument;
  try {
    const std::vector<float> values = v3ds::LocalPoseAt(data->Scene, frame);
    std::copy(values.begin(), values.end(), trs);
    return v3ds_result_success;
  } catch (...) {
    return v3ds_result_out_of_memory;
  }
}

v3ds_result v3ds_scene_node_offsets(const v3ds_scene* scene, float* matrices) {
  const TSceneData* data = DataOf(scene);
  if (data == nullptr || (matrices == nullptr && scene->node_count > 0)) return v3ds_result_invalid_argument;
  try {
    const std::vector<float> values = v3ds::NodeOffsets(data->Scene);
    std::copy(values.begin(), values.end(), matrices);
    return v3ds_result_success;
  } catch (...) {
    return v3ds_result_out_of_memory;
  }
}

size_t v3ds_scene_placements(const v3ds_scene* scene, float frame, v3ds_placement* out, size_t capacity) {
  return WritePlacements(scene, out, capacity, [frame](const v3ds::TScene& Scene) { return v3ds::PlacementsAt(Scene, frame); });
}

size_t v3ds_scene_placements_shown(const v3ds_scene* scene, v3ds_placement* out, size_t capacity) {
  return WritePlacements(scene, out, capacity, [](const v3ds::TScene& Scene) { return v3ds::PlacementsShown(Scene); });
}

size_t v3ds_scene_cameras_at(const v3ds_scene* scene, float frame, v3ds_camera* out, size_t capacity) {
  const TSceneData* data = DataOf(scene);
  if (data == nullptr) return 0;
  try {
    const std::vector<v3ds::TCamera> cameras = v3ds::CamerasAt(data->Scene, frame);
    for (size_t i = 0; i < cameras.size() && i < capacity && out != nullptr; ++i) {
      // The name comes from the scene's camera at the same index, because the camera copies in the
      // local vector are gone once this call returns.
      out[i] = PlainCamera(cameras[i], data->Scene.Cameras[i].Name);
    }
    return cameras.size();
  } catch (...) {
    return 0;
  }
}

size_t v3ds_scene_lights_at(const v3ds_scene* scene, float frame, v3ds_light* out, size_t capacity) {
  const TSceneData* data = DataOf(scene);
  if (data == nullptr) return 0;
  try {
    const std::vector<v3ds::TLight> lights = v3ds::LightsAt(data->Scene, frame);
    for (size_t i = 0; i < lights.size() && i < capacity && out != nullptr; ++i) {
      // As with cameras, names come from the scene's lights so the pointers outlive the temporary
      // vector.
      out[i] = PlainLight(lights[i], data->Scene.Lights[i].Name);
    }
    return lights.size();
  } catch (...) {
    return 0;
  }
}

// The cast relies on the C and C++ result values matching.
const char* v3ds_result_text(v3ds_result result) { return v3ds::ResultText(static_cast<v3ds::TResult>(result)); }

}  // extern "C"
