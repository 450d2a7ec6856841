// v3ds._native: the headless library's C interface for Python. A loaded
// scene stays in the library's own memory; every array handed out is a
// read-only numpy view on it whose base keeps the scene alive, so nothing is
// copied and a view outlives the Scene object that made it. The friendlier
// surface (LoadError, load, load_bytes, Open3D, batches of files) is Python,
// in the package around this module.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SceneToGltf.h"
#include "viewer3ds/v3ds.h"

namespace py = pybind11;

namespace {

using TSceneHandle = std::shared_ptr<const v3ds_scene>;

// Gives the kind string that the tuples of MessagesOf carry; a value outside the three listed
// kinds is reported as "error" rather than dropped.
const char* KindName(v3ds_message_kind Kind) {
  switch (Kind) {
    case v3ds_message_error: return "error";
    case v3ds_message_warning: return "warning";
    case v3ds_message_info: return "info";
  }
  return "error";
}

const char* ResultName(v3ds_result Result) {
  switch (Result) {
    case v3ds_result_success: return "success";
    case v3ds_result_invalid_argument: return "invalid_argument";
    case v3ds_result_file_not_found: return "file_not_found";
    case v3ds_result_io_error: return "io_error";
    case v3ds_result_not_3ds: return "not_3ds";
    case v3ds_result_too_large: return "too_large";
    case v3ds_result_out_of_memory: return "out_of_memory";
  }
  return "unknown";
}

// A null C string becomes None and any other a Python str, so callers can tell an absent name from
// an empty one.
py::object Text(const char* Value) { return Value != nullptr ? py::object(py::str(Value)) : py::object(py::none()); }

// The owner every view points back to: a capsule holding one more reference
// to the scene, released when the last view and the Scene are gone.
py::capsule Owner(const TSceneHandle& Scene) {
  // The capsule owns a heap copy of the shared_ptr, and its destructor deletes that copy, dropping
  // one reference. Each call makes a fresh capsule, so every view holds its own reference and the
  // scene outlives all of them.
  return py::capsule(new TSceneHandle(Scene), [](void* Handle) { delete static_cast<TSceneHandle*>(Handle); });
}

// Wraps Rows x Columns values of T packed row after row: the strides are Columns * sizeof(T) bytes
// per row and sizeof(T) per value, e.g. (12, 4) for N x 3 float32. Nothing is copied; Base keeps
// the memory alive.
template <typename T>
py::array ReadOnlyView(const T* Data, size_t Rows, size_t Columns, const py::capsule& Base) {
  static const T kNone[1] = {};
  py::array_t<T> view({Rows, Columns}, {Columns * sizeof(T), sizeof(T)}, Data != nullptr ? Data : kNone, Base);
  // Clearing the writeable flag in numpy's array struct makes any assignment into the view raise
  // in Python, so callers cannot change the library's scene.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// A load's outcome as the package needs it: the result's name, the scene
// (None on failure) and the messages as (kind, caption, text, subject).
class TPyScene;
py::tuple Outcome(v3ds_result Result, v3ds_scene* Loaded);

// Holds a share of the scene so that the raw Object pointer into the scene's objects array stays
// valid for as long as this wrapper lives.
class TPyObject {
 public:
  // Object is taken from the member Scene, because AScene has already been moved from; this relies
  // on Scene being declared before Object. AIndex is not checked here: TPyScene::Objects passes
  // only indices below object_count.
  TPyObject(TSceneHandle AScene, size_t AIndex) : Scene(std::move(AScene)), Object(&Scene->objects[AIndex]) {}
  py::object Name() const { return Text(Object->name); }
  py::array Positions() const { return ReadOnlyView(Object->positions, Object->vertex_count, 3, Owner(Scene)); }
  py::array Normals() const { return ReadOnlyView(Object->normals, Object->vertex_count, 3, Owner(Scene)); }
  py::array TexCoords() const { return ReadOnlyView(Object->texcoords, Object->vertex_count, 2, Owner(Scene)); }
  // index_count counts indices, three per triangle: 36 indices give a 12 x 3 array.
  py::array Indices() const { return ReadOnlyView(Object->indices, Object->index_count / 3, 3, Owner(Scene)); }
  // (material index or -1, first triangle, triangle count)
  py::list Batches() const {
    py::list batches;
    for (size_t b = 0; b < Object->batch_count; ++b) {
      const v3ds_batch& batch = Object->batches[b];
      // first_index and index_count are counted in indices and divided by 3 into triangles:
      // first_index 30 and index_count 12 give (material, 10, 4).
      batches.append(py::make_tuple(batch.material, batch.first_index / 3, batch.index_count / 3));
    }
    return batches;
  }

 private:
  TSceneHandle Scene;
  const v3ds_object* Object;
};

class TPyMaterial {
 public:
  // Same ownership and member-order rule as TPyObject; AIndex comes only from TPyScene::Materials,
  // below material_count.
  TPyMaterial(TSceneHandle AScene, size_t AIndex) : Scene(std::move(AScene)), Material(&Scene->materials[AIndex]) {}
  py::object Name() const { return Text(Material->name); }
  py::tuple Ambient() const { return Colour(Material->ambient); }
  py::tuple Diffuse() const { return Colour(Material->diffuse); }
  py::tuple Specular() const { return Colour(Material->specular); }
  float Shininess() const { return Material->shininess; }
  float Transparency() const { return Material->transparency; }
  bool TwoSided() const { return Material->two_sided != 0; }
  py::object Texture() const { return Text(Material->texture); }
  const v3ds_image* Image() const {
    // A negative index, or one at or past image_count, means no image and gives nullptr.
    const int32_t index = Material->image;
    return index >= 0 && static_cast<size_t>(index) < Scene->image_count ? &Scene->images[index] : nullptr;
  }
  // H x W x 4 uint8, rows from the top of the picture down; None when the map
  // was not found or not decoded.
  py::object Pixels() const {
    const v3ds_image* image = Image();
    // Checked before the view is built, so numpy never gets a null pointer or a zero-sized
    // picture.
    if (image == nullptr || image->rgba == nullptr || image->width == 0 || image->height == 0) return py::none();
    const size_t w = image->width, h = image->height;
    // Strides are w * 4 bytes per row, 4 per pixel and 1 per channel, so a 256-pixel-wide picture
    // has rows 1024 bytes apart; the view shares the scene's pixels through Owner.
    py::array_t<uint8_t> view({h, w, size_t{4}}, {w * 4, size_t{4}, size_t{1}}, image->rgba, Owner(Scene));
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
  }
  // Where the map was found ("" when it was not), None without a map.
  py::object ImagePath() const {
    const v3ds_image* image = Image();
    return image != nullptr ? Text(image->path) : py::object(py::none());
  }
  // The map's parameters as stored, None without a map chunk.
  py::object Map() const {
    // Decided by has_map alone, whether or not an image was found or decoded.
    if (Material->has_map == 0) return py::none();
    const v3ds_map_transform& map = Material->map;
    py::dict values;
    values["tiling"] = map.tiling;
    values["u_scale"] = map.u_scale;
    values["v_scale"] = map.v_scale;
    values["u_offset"] = map.u_offset;
    values["v_offset"] = map.v_offset;
    values["rotation"] = map.rotation;
    return values;
  }

 private:
  static py::tuple Colour(const float (&Rgba)[4]) { return py::make_tuple(Rgba[0], Rgba[1], Rgba[2], Rgba[3]); }
  TSceneHandle Scene;
  const v3ds_material* Material;
};

// Owns the loaded scene; every TPyObject, TPyMaterial and view shares this shared_ptr, so
// v3ds_scene_free runs once, when the last holder goes.
class TPyScene {
 public:
  // The deleter receives a pointer to const because the handle is shared_ptr<const v3ds_scene>;
  // the const_cast only lets it reach v3ds_scene_free.
  explicit TPyScene(v3ds_scene* Loaded) : Scene(Loaded, [](const v3ds_scene* S) { v3ds_scene_free(const_cast<v3ds_scene*>(S)); }) {}
  uint32_t Version() const { return Scene->version; }
  py::list Objects() const {
    py::list objects;
    for (size_t i = 0; i < Scene->object_count; ++i) objects.append(TPyObject(Scene, i));
    return objects;
  }
  py::list Materials() const {
    py::list materials;
    for (size_t i = 0; i < Scene->material_count; ++i) materials.append(TPyMaterial(Scene, i));
    return materials;
  }
  py::list Messages() const { return MessagesOf(Scene.get()); }

  // The author's scene: nodes, frame range, cameras and lights at the first
  // frame, colours. Plain values (dicts and tuples); the package names them.
  py::list Nodes() const {
    py::list nodes;
    for (size_t i = 0; i < Scene->node_count; ++i) {
      const v3ds_node& node = Scene->nodes[i];
      py::dict values;
      values["name"] = Text(node.name);
      values["type"] = NodeTypeName(node.type);
      values["id"] = node.id;
      values["instance"] = node.instance != nullptr && node.instance[0] != '\0' ? Text(node.instance) : py::none();
      values["parent"] = node.parent;
      values["object"] = node.object;
      values["pivot"] = Vector(node.pivot);
      nodes.append(values);
    }
    return nodes;
  }
  py::list Cameras() const { return CameraList(Scene->cameras, Scene->camera_count); }
  py::list Lights() const { return LightList(Scene->lights, Scene->light_count); }
  py::dict Settings() const {
    py::dict values;
    values["has_keyframer"] = Scene->has_keyframer != 0;
    values["frames"] = py::make_tuple(Scene->first_frame, Scene->last_frame);
    values["ambient"] = Scene->has_ambient != 0 ? py::object(Vector(Scene->ambient)) : py::object(py::none());
    values["background"] = Scene->has_background != 0 ? py::object(Vector(Scene->background)) : py::object(py::none());
    values["use_background"] = Scene->use_background != 0;
    values["master_scale"] = Scene->master_scale;
    return values;
  }

  // Everything that moves, at Frame: every node's matrix (N x 4 x 4), what to
  // draw (objects, nodes and their P x 4 x 4 matrices), cameras and lights.
  // Each matrix as written on paper, so that m @ (x, y, z, 1) is the point
  // placed (the library gives them column major).
  py::dict Pose(float Frame) const {
    // Every output buffer is sized while the GIL is still held, so the block below touches only
    // C++ memory and library calls while other Python threads run.
    const size_t nodeCount = Scene->node_count;
    std::vector<float> matrices(nodeCount * 16);
    std::vector<v3ds_placement> placements;
    std::vector<v3ds_camera> cameras(Scene->camera_count);
    std::vector<v3ds_light> lights(Scene->light_count);
    {
      py::gil_scoped_release unlocked;
      v3ds_scene_pose(Scene.get(), Frame, matrices.data());
      // The first call, with no buffer, returns how many placements there are; the second fills
      // them and returns how many it wrote, which the resize keeps.
      placements.resize(v3ds_scene_placements(Scene.get(), Frame, nullptr, 0));
      placements.resize(v3ds_scene_placements(Scene.get(), Frame, placements.data(), placements.size()));
      // Cameras and lights get room for the scene's count, then are trimmed to the count the
      // library reports written.
      cameras.resize(v3ds_scene_cameras_at(Scene.get(), Frame, cameras.data(), cameras.size()));
      lights.resize(v3ds_scene_lights_at(Scene.get(), Frame, lights.data(), lights.size()));
    }
    py::array_t<int32_t> objects(static_cast<py::ssize_t>(placements.size()));
    py::array_t<int32_t> nodes(static_cast<py::ssize_t>(placements.size()));
    std::vector<float> placed(placements.size() * 16);
    for (size_t p = 0; p < placements.size(); ++p) {
      objects.mutable_at(p) = placements[p].object;
      nodes.mutable_at(p) = placements[p].node;
      // The 16 column-major floats of each placement are packed one after another, so RowMajor can
      // transpose them all in one pass.
      std::copy(placements[p].matrix, placements[p].matrix + 16, placed.begin() + static_cast<std::ptrdiff_t>(p * 16));
    }
    py::dict values;
    values["matrices"] = RowMajor(matrices, nodeCount);
    values["objects"] = objects;
    values["nodes"] = nodes;
    values["placements"] = RowMajor(placed, placements.size());
    values["cameras"] = CameraList(cameras.data(), cameras.size());
    values["lights"] = LightList(lights.data(), lights.size());
    return values;
  }
  // The glTF files of the scene as convert3ds writes them: [(name, bytes)],
  // one .glb, or a .gltf with its .bin and pictures.
  py::list GltfFiles(const std::string& Stem, bool Binary) const {
    TGltfTarget target;
    target.Binary = Binary;
    target.Stem = Stem;
    std::vector<TGltfFile> files;
    TGltfReport report;
    std::string error;
    bool made = false;
    {
      py::gil_scoped_release unlocked;
      made = BuildGltfFromScene(*Scene, target, files, report, error);
    }
    // pybind11 turns the std::runtime_error into a Python RuntimeError carrying the builder's
    // error text.
    if (!made) throw std::runtime_error(error);
    py::list result;
    for (const TGltfFile& file : files) {
      // Each file's bytes are copied into a Python bytes object, so the result does not depend on
      // the scene's lifetime.
      result.append(py::make_tuple(file.Name, py::bytes(reinterpret_cast<const char*>(file.Bytes.data()), file.Bytes.size())));
    }
    return result;
  }

  static py::tuple Vector(const float (&Values)[3]) { return py::make_tuple(Values[0], Values[1], Values[2]); }

  static const char* NodeTypeName(v3ds_node_type Type) {
    switch (Type) {
      case v3ds_node_object: return "object";
      case v3ds_node_dummy: return "dummy";
      case v3ds_node_camera: return "camera";
      case v3ds_node_camera_target: return "camera_target";
      case v3ds_node_light: return "light";
      case v3ds_node_light_target: return "light_target";
      case v3ds_node_spot: return "spot";
      case v3ds_node_ambient: return "ambient";
    }
    return "object";
  }

  // Count column-major 4 x 4 matrices as a Count x 4 x 4 float32 array whose
  // [i] is the matrix as written on paper.
  static py::array_t<float> RowMajor(const std::vector<float>& ColumnMajor, size_t Count) {
    py::array_t<float> out({Count, size_t{4}, size_t{4}});
    float* to = out.mutable_data();
    for (size_t m = 0; m < Count; ++m) {
      for (size_t row = 0; row < 4; ++row) {
        for (size_t column = 0; column < 4; ++column) to[m * 16 + row * 4 + column] = ColumnMajor[m * 16 + column * 4 + row];
      }
    }
    return out;
  }

  // Serves both the scene's own cameras and the cameras at a frame from Pose; near and far are
  // None when the camera has no ranges.
  static py::list CameraList(const v3ds_camera* Cameras, size_t Count) {
    py::list cameras;
    for (size_t i = 0; i < Count; ++i) {
      const v3ds_camera& camera = Cameras[i];
      py::dict values;
      values["name"] = Text(camera.name);
      values["position"] = Vector(camera.position);
      values["target"] = Vector(camera.target);
      values["roll"] = camera.roll;
      values["lens"] = camera.lens;
      values["fov"] = camera.fov;
      values["near"] = camera.has_ranges != 0 ? py::object(py::float_(camera.near_range)) : py::object(py::none());
      values["far"] = camera.has_ranges != 0 ? py::object(py::float_(camera.far_range)) : py::object(py::none());
      cameras.append(values);
    }
    return cameras;
  }

  // target, hotspot, falloff and roll are None unless the light is a spot, even though the struct
  // holds fields for them.
  static py::list LightList(const v3ds_light* Lights, size_t Count) {
    py::list lights;
    for (size_t i = 0; i < Count; ++i) {
      const v3ds_light& light = Lights[i];
      const bool spot = light.spot != 0;
      py::dict values;
      values["name"] = Text(light.name);
      values["spot"] = spot;
      values["position"] = Vector(light.position);
      values["color"] = Vector(light.color);
      values["off"] = light.off != 0;
      values["multiplier"] = light.multiplier;
      values["attenuation"] = light.attenuation != 0;
      values["inner_range"] = light.inner_range;
      values["outer_range"] = light.outer_range;
      values["target"] = spot ? py::object(Vector(light.target)) : py::object(py::none());
      values["hotspot"] = spot ? py::object(py::float_(light.hotspot)) : py::object(py::none());
      values["falloff"] = spot ? py::object(py::float_(light.falloff)) : py::object(py::none());
      values["roll"] = spot ? py::object(py::float_(light.roll)) : py::object(py::none());
      lights.append(values);
    }
    return lights;
  }

  static py::list MessagesOf(const v3ds_scene* Scene) {
    py::list messages;
    // The null check in the loop condition makes a null scene give an empty list, as Outcome needs
    // after a failed load.
    for (size_t i = 0; Scene != nullptr && i < Scene->message_count; ++i) {
      const v3ds_message& message = Scene->messages[i];
      messages.append(py::make_tuple(KindName(message.kind), Text(message.caption), Text(message.text), Text(message.subject)));
    }
    return messages;
  }

 private:
  TSceneHandle Scene;
};

// On success the messages slot is an empty list; the scene's own messages remain reachable through
// its messages property.
py::tuple Outcome(v3ds_result Result, v3ds_scene* Loaded) {
  if (Result == v3ds_result_success && Loaded != nullptr) return py::make_tuple(ResultName(Result), TPyScene(Loaded), py::list());
  // Messages become Python strings before the scene is freed, so nothing returned points into
  // freed memory.
  py::list messages = TPyScene::MessagesOf(Loaded);
  v3ds_scene_free(Loaded);
  // A success that delivered no scene is reported as out_of_memory.
  if (Result == v3ds_result_success) Result = v3ds_result_out_of_memory;  // success without a scene
  // A failure always carries at least one message: when the library gave none, one is made from
  // v3ds_result_text with an empty subject.
  if (messages.empty()) messages.append(py::make_tuple("error", "Error", v3ds_result_text(Result), ""));
  return py::make_tuple(ResultName(Result), py::none(), messages);
}

// Strings and buffers the options point into, held for the time of one load.
struct TLoadArguments {
  // Folders is a copy owned here, and FolderNames points into its strings, so Folders must not
  // change once FolderNames is filled.
  std::vector<std::string> Folders;
  std::vector<const char*> FolderNames;
  std::vector<std::string> MapNames;
  // Each buffer_info keeps its Python buffer view, so the pointers in Maps stay valid while this
  // struct lives.
  std::vector<py::buffer_info> MapBuffers;
  std::vector<v3ds_map_entry> Maps;
  py::object ReadMap;                  // name -> bytes-like or None
  std::vector<py::buffer_info> Served;  // what ReadMap returned, valid until the load returns
  py::object Raised;                   // an exception ReadMap raised, raised again after the load
};

// Called by the library during v3ds_load_memory, which runs with the GIL released, so it takes the
// GIL itself. Returns 1 with Data and Size set for a buffer, and 0 for None or any failure; after
// the first failure, later names get 0 without calling Python.
int ServeMap(void* User, const char* Name, const void** Data, size_t* Size) {
  auto& arguments = *static_cast<TLoadArguments*>(User);
  py::gil_scoped_acquire locked;
  if (arguments.Raised) return 0;
  try {
    py::object bytes = arguments.ReadMap(py::str(Name));
    if (bytes.is_none()) return 0;
    // Stored in Served so that the pointer handed to the library stays valid after this call,
    // until the load returns.
    arguments.Served.push_back(py::buffer(bytes).request());
    *Data = arguments.Served.back().ptr;
    *Size = static_cast<size_t>(arguments.Served.back().size * arguments.Served.back().itemsize);
    return 1;
  } catch (py::error_already_set& error) {
    // The exception is kept rather than thrown through the library's C interface; LoadMemory
    // raises it again after the load.
    arguments.Raised = error.value();
  } catch (const std::exception& error) {  // what pybind11 throws for a value that is no buffer
    arguments.Raised = py::module_::import("builtins").attr("TypeError")(
        std::string("the maps callable must return bytes or None: ") + error.what());
  }
  return 0;
}

// None leaves the options without maps; a dict becomes a fixed list of entries; a callable is
// served through ServeMap; anything else raises TypeError.
void SetMaps(TLoadArguments& Arguments, const py::object& Maps, v3ds_options& Options) {
  if (Maps.is_none()) return;
  if (py::isinstance<py::dict>(Maps)) {
    const py::dict entries = Maps.cast<py::dict>();
    // Names and buffers are gathered in a first pass and the entries built in a second, because a
    // push into MapNames may move its strings and invalidate c_str pointers taken earlier.
    for (const auto& [key, value] : entries) {
      Arguments.MapNames.push_back(key.cast<std::string>());
      Arguments.MapBuffers.push_back(py::buffer(py::reinterpret_borrow<py::object>(value)).request());
    }
    for (size_t i = 0; i < Arguments.MapNames.size(); ++i) {
      const py::buffer_info& buffer = Arguments.MapBuffers[i];
      Arguments.Maps.push_back(v3ds_map_entry{Arguments.MapNames[i].c_str(), buffer.ptr,
                                              static_cast<size_t>(buffer.size * buffer.itemsize)});
    }
    Options.maps = Arguments.Maps.data();
    Options.map_count = Arguments.Maps.size();
    return;
  }
  if (!PyCallable_Check(Maps.ptr())) throw py::type_error("maps must be a dict of name to bytes or a callable name -> bytes or None");
  Arguments.ReadMap = Maps;
  // The user pointer is Arguments itself, where ServeMap keeps the served buffers and any raised
  // exception.
  Options.read_map = ServeMap;
  Options.read_map_user = &Arguments;
}

// No maps callable is set here, so ServeMap never runs and no exception can be pending after the
// load.
py::tuple LoadFile(const std::string& Path, const std::vector<std::string>& Folders, bool Confine, bool DecodeImages) {
  TLoadArguments arguments;
  arguments.Folders = Folders;
  for (const std::string& folder : arguments.Folders) arguments.FolderNames.push_back(folder.c_str());
  v3ds_options options;
  v3ds_options_init(&options);
  options.map_folders = arguments.FolderNames.data();
  options.map_folder_count = arguments.FolderNames.size();
  options.confine = Confine ? 1 : 0;
  options.decode_images = DecodeImages ? 1 : 0;
  v3ds_scene* loaded = nullptr;
  v3ds_result result;
  {
    py::gil_scoped_release unlocked;
    result = v3ds_load_file(Path.c_str(), &options, &loaded);
  }
  return Outcome(result, loaded);
}

// The buffer's memory is handed to the library as it is and is held by the buffer view until this
// call returns; Maps is handled by SetMaps before the load.
py::tuple LoadMemory(const py::buffer& Data, const py::object& Maps, const std::string& Name, bool DecodeImages) {
  TLoadArguments arguments;
  v3ds_options options;
  v3ds_options_init(&options);
  SetMaps(arguments, Maps, options);
  options.name = Name.c_str();
  options.decode_images = DecodeImages ? 1 : 0;
  const py::buffer_info bytes = Data.request();
  // A multi-dimensional buffer must be C-contiguous to be read as one flat block.
  if (bytes.ndim > 1 && !PyBuffer_IsContiguous(bytes.view(), 'C'))
    throw py::type_error("data must be a contiguous buffer");
  v3ds_scene* loaded = nullptr;
  v3ds_result result;
  {
    py::gil_scoped_release unlocked;
    // The size in bytes is size times itemsize: a buffer of 10 uint32 items gives 40.
    result = v3ds_load_memory(bytes.ptr, static_cast<size_t>(bytes.size * bytes.itemsize), &options, &loaded);
  }
  // An exception from the maps callable overrides the load's result: the scene is dropped and the
  // exception is raised again.
  if (arguments.Raised) {
    v3ds_scene_free(loaded);
    // The stored instance is set as the pending error with its own class as the type, and
    // error_already_set carries it into Python.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(arguments.Raised.ptr())), arguments.Raised.ptr());
    throw py::error_already_set();
  }
  return Outcome(result, loaded);
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() = "The headless .3ds library's C interface; use the v3ds package around it.";

  py::class_<TPyObject>(module, "Object", "One mesh object of a scene, as the viewer draws it (Y up).")
      .def_property_readonly("name", &TPyObject::Name)
      .def_property_readonly("positions", &TPyObject::Positions, "N x 3 float32, read-only view")
      .def_property_readonly("normals", &TPyObject::Normals, "N x 3 float32 unit normals, read-only view")
      .def_property_readonly("texcoords", &TPyObject::TexCoords, "N x 2 float32, (0, 0) where the file has none")
      .def_property_readonly("indices", &TPyObject::Indices, "M x 3 uint32 triangles, grouped by batch")
      .def_property_readonly("batches", &TPyObject::Batches,
                             "[(material index or -1, first triangle, triangle count)], opaque batches first")
      .def("__repr__", [](const TPyObject& Object) {
        // py::repr of the name shows None for a nameless object and a quoted string otherwise.
        return "<v3ds.Object " + py::repr(Object.Name()).cast<std::string>() + ">";
      });

  py::class_<TPyMaterial>(module, "Material", "A material of the file with its map.")
      .def_property_readonly("name", &TPyMaterial::Name)
      .def_property_readonly("ambient", &TPyMaterial::Ambient)
      .def_property_readonly("diffuse", &TPyMaterial::Diffuse)
      .def_property_readonly("specular", &TPyMaterial::Specular)
      .def_property_readonly("shininess", &TPyMaterial::Shininess, "OpenGL specular exponent, 0..128")
      .def_property_readonly("transparency", &TPyMaterial::Transparency, "0 opaque .. 1 fully transparent")
      .def_property_readonly("two_sided", &TPyMaterial::TwoSided)
      .def_property_readonly("texture", &TPyMaterial::Texture, "the texture map's name inside the file, or None")
      .def_property_readonly("image", &TPyMaterial::Pixels, "H x W x 4 uint8 (top row first), or None")
      .def_property_readonly("image_path", &TPyMaterial::ImagePath, "where the map was found")
      .def_property_readonly("map", &TPyMaterial::Map, "the map's tiling, scale, offset and rotation, or None")
      .def("__repr__", [](const TPyMaterial& Material) {
        return "<v3ds.Material " + py::repr(Material.Name()).cast<std::string>() + ">";
      });

  py::class_<TPyScene>(module, "NativeScene")
      .def_property_readonly("version", &TPyScene::Version)
      .def_property_readonly("objects", &TPyScene::Objects)
      .def_property_readonly("materials", &TPyScene::Materials)
      .def_property_readonly("messages", &TPyScene::Messages)
      .def_property_readonly("nodes", &TPyScene::Nodes)
      .def_property_readonly("cameras", &TPyScene::Cameras)
      .def_property_readonly("lights", &TPyScene::Lights)
      .def_property_readonly("settings", &TPyScene::Settings)
      .def("pose", &TPyScene::Pose, py::arg("frame"))
      .def("gltf_files", &TPyScene::GltfFiles, py::arg("stem"), py::arg("binary"));

  module.def("load_file", &LoadFile, py::arg("path"), py::arg("folders"), py::arg("confine"), py::arg("decode_images"));
  module.def("load_memory", &LoadMemory, py::arg("data"), py::arg("maps"), py::arg("name"), py::arg("decode_images"));
}
