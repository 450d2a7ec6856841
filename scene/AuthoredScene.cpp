// Building the authored scene from a loaded model: the file's materials as
// recorded, each face's material from its object's material groups, corner
// normals by smoothing group, and the corners laid out batch by batch.
#include "AuthoredScene.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "CornerVertices.h"

bool TMapTransform::IsIdentity() const {
  return UScale == 1 && VScale == 1 && UOffset == 0 && VOffset == 0 && Rotation == 0;
}

TAuthoredScene::TAuthoredScene() {
  // OpenGL's own material: what a face that names no material is drawn with.
  DefaultMaterial.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  DefaultMaterial.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  DefaultMaterial.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
}

const TSceneMaterial& TAuthoredScene::MaterialAt(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= Materials.size()) return DefaultMaterial;
  return Materials[static_cast<size_t>(Index)];
}

TVec3f TSceneObject::CornerNormal(size_t F, size_t K) const {
  const size_t place = FacePlace.empty() ? F : (F < FacePlace.size() ? FacePlace[F] : kNotDrawn);
  const size_t at = place * 3 + K;
  if (place == kNotDrawn || K >= 3 || at >= Indices.size()) return TVec3f{};
  const uint32_t vertex = Indices[at];
  return vertex < Normals.size() ? Normals[vertex] : TVec3f{};
}

uint32_t TSceneObject::SourceVertex(uint32_t DrawingVertex) const {
  const size_t own = Positions.size() - SplitFrom.size();
  return DrawingVertex < own ? DrawingVertex : SplitFrom.at(DrawingVertex - own);
}

bool TAuthoredScene::IsTransparent(int32_t Index) const { return MaterialAt(Index).Transparency < 1.0f; }

namespace {

TSceneMaterial SceneMaterial(const TMaterialRecord& Record) {
  TSceneMaterial material;
  material.Name = Record.Name;
  material.Ambient = Record.Ambient;
  material.Diffuse = Record.Diffuse;
  material.Specular = Record.Specular;
  material.Shininess = Record.Shininess;
  // A material that says nothing of transparency is opaque (the loader's own
  // field reads 0, fully transparent, there).
  material.Transparency = Record.HasTransparency ? Record.Transparency : 1.0f;
  material.TwoSided = Record.TwoSided;
  material.TextureFile = Record.TextureFile;
  material.HasTexture = Record.HasTexture;
  material.TextureId = Record.TextureId;
  material.HasMap = Record.HasMap;
  material.Map = {Record.Tiling, Record.UScale, Record.VScale, Record.UOffset, Record.VOffset, Record.Rotation};
  return material;
}

// Each face's material: the last group that lists the face decides; a group
// whose name matches no material, and a face in no group, give -1.
void AssignFaceMaterials(const T3DObject& Source, const std::unordered_map<std::string_view, int32_t>& ByName,
                         TSceneObject& Object) {
  const size_t faceCount = Source.Faces.size();
  Object.FaceMaterial.assign(faceCount, -1);
  for (const TMaterialGroup& group : Source.MaterialGroups) {
    const auto found = ByName.find(group.Name);
    const int32_t material = found != ByName.end() ? found->second : -1;
    for (const uint16_t face : group.Faces) {
      if (face < faceCount) Object.FaceMaterial[face] = material;
    }
  }
}

// True when the object has faces, all drawable and all of one material.
bool OneBatch(const T3DObject& Source, const std::vector<int32_t>& FaceMaterial) {
  if (FaceMaterial.empty()) return false;
  const int32_t first = FaceMaterial[0];
  bool same = true;
  for (size_t f = 0; f < FaceMaterial.size(); ++f) {
    same &= FaceMaterial[f] == first && Source.FaceInRange(Source.Faces[f]);
  }
  return same;
}

// Batches in drawing order: opaque materials first, then transparent ones,
// each group in the order its material first appears among the faces. Fills
// the object's batches and returns the drawable faces in drawing order (batch
// by batch, in face order within a batch), or nothing when that is every face
// in the faces' own order: one batch, no face naming a missing vertex.
std::vector<uint32_t> PlanBatches(const TAuthoredScene& Scene, const T3DObject& Source, TSceneObject& Object) {
  const size_t faceCount = Source.Faces.size();
  // The usual object, one material for every face and every face drawable,
  // is told by a scan that only compares: counting faces per batch in the
  // general loop below updates a counter in memory at every face.
  if (OneBatch(Source, Object.FaceMaterial)) {
    const int32_t material = Object.FaceMaterial[0];
    Object.Batches.push_back({material, 0, static_cast<uint32_t>(faceCount * 3)});
    Object.OpaqueBatches = Scene.IsTransparent(material) ? 0 : 1;
    return {};
  }
  // Batch slot of every material index (+1, so the default material is 0).
  std::vector<int32_t> slot(Scene.Materials.size() + 1, -1);
  std::vector<int32_t> order;   // material indices in first-appearance order
  std::vector<uint32_t> faces;  // drawable faces per slot
  size_t drawable = 0;
  for (size_t f = 0; f < faceCount; ++f) {
    if (!Source.FaceInRange(Source.Faces[f])) continue;
    const int32_t material = Object.FaceMaterial[f];
    int32_t& s = slot[static_cast<size_t>(material + 1)];
    if (s < 0) {
      s = static_cast<int32_t>(order.size());
      order.push_back(material);
      faces.push_back(0);
    }
    ++faces[static_cast<size_t>(s)];
    ++drawable;
  }
  std::stable_partition(order.begin(), order.end(), [&](int32_t m) { return !Scene.IsTransparent(m); });
  uint32_t corner = 0;
  // Where each slot's faces start in the drawing order of faces.
  std::vector<uint32_t> start(faces.size(), 0);
  for (const int32_t material : order) {
    const auto s = static_cast<size_t>(slot[static_cast<size_t>(material + 1)]);
    start[s] = corner / 3;
    Object.Batches.push_back({material, corner, faces[s] * 3});
    corner += faces[s] * 3;
    if (!Scene.IsTransparent(material)) ++Object.OpaqueBatches;
  }
  std::vector<uint32_t> drawOrder;
  if (order.size() == 1 && drawable == faceCount) return drawOrder;
  drawOrder.resize(drawable);
  for (size_t f = 0; f < faceCount; ++f) {
    if (!Source.FaceInRange(Source.Faces[f])) continue;
    const auto s = static_cast<size_t>(slot[static_cast<size_t>(Object.FaceMaterial[f] + 1)]);
    drawOrder[start[s]++] = static_cast<uint32_t>(f);
  }
  return drawOrder;
}

// The drawing vertex of every corner of the drawn faces, in drawing order,
// and where each face stands in it: the faces' own vertex indices, then the
// corners drawn with vertices of their own.
void WriteIndices(const T3DObject& Source, TCornerVertices& Corners, const std::vector<uint32_t>& DrawOrder,
                  TSceneObject& Object) {
  // A face is its three vertex indices, in corner order.
  static_assert(sizeof(TFace3) == 3 * sizeof(uint32_t));
  const auto* named = reinterpret_cast<const uint32_t*>(Source.Faces.data());
  if (DrawOrder.empty()) {  // every face, in its own order
    Object.Indices.assign(named, named + Source.Faces.size() * 3);
  } else {
    Object.FacePlace.assign(Source.Faces.size(), TSceneObject::kNotDrawn);
    Object.Indices.resize(DrawOrder.size() * 3);
    uint32_t* indices = Object.Indices.data();
    for (size_t i = 0; i < DrawOrder.size(); ++i) {
      const uint32_t f = DrawOrder[i];
      Object.FacePlace[f] = static_cast<uint32_t>(i);
      std::memcpy(indices + i * 3, named + size_t{f} * 3, 3 * sizeof(uint32_t));
    }
  }
  for (const uint32_t f : Corners.SplitFaces()) {
    const size_t place = Object.FacePlace.empty() ? f : Object.FacePlace[f];
    if (place != TSceneObject::kNotDrawn) Corners.SplitFace(f, &Object.Indices[place * 3]);
  }
}

// One object of the scene, from its source; reads only the model and the
// scene's materials, writes only the object.
void BuildObject(const TAuthoredScene& Scene, const std::unordered_map<std::string_view, int32_t>& ByName,
                 T3DObject& Source, TSceneObject& Object, bool Tails) {
  Object.Source = &Source;
  Object.HasSmoothing = Source.HasSmoothing;
  AssignFaceMaterials(Source, ByName, Object);
  const size_t faceCount = Source.Faces.size();
  // With tails, masks that cover every face are read where the model holds
  // them (the library's copy of the object needs none of its own); otherwise
  // the object keeps one a face, zero past the model's.
  const bool inPlace = Tails && (!Source.HasSmoothing || Source.SmoothingGroups.size() >= faceCount);
  if (!inPlace) {
    const size_t given = Source.HasSmoothing ? std::min(Source.SmoothingGroups.size(), faceCount) : 0;
    const auto groups = Source.SmoothingGroups.begin();
    Object.Smoothing.assign(groups, groups + static_cast<std::ptrdiff_t>(given));
    Object.Smoothing.resize(faceCount);
  }
  const uint32_t* masks = !Source.HasSmoothing ? nullptr
                          : inPlace            ? Source.SmoothingGroups.data()
                                               : Object.Smoothing.data();
  // With tails the model is about to go: its normals are taken, not copied.
  std::vector<TVec3f>* takeNormals = Tails ? &Source.Normals : nullptr;
  TCornerVertices corners(Source, masks, Object, Tails, takeNormals);
  const std::vector<uint32_t> drawOrder = PlanBatches(Scene, Source, Object);
  // No drawing order with a batch: the faces' own order; no batch: nothing drawn.
  if (!drawOrder.empty() || !Object.Batches.empty()) WriteIndices(Source, corners, drawOrder, Object);
}

// An object whose drawing arrays were made elsewhere: its source, and its
// opaque batches, which come first.
void TakeMadeObject(const TAuthoredScene& Scene, const T3DObject& Source, TSceneObject& Object) {
  Object.Source = &Source;
  Object.HasSmoothing = Source.HasSmoothing;
  Object.OpaqueBatches = 0;
  while (Object.OpaqueBatches < Object.Batches.size() &&
         !Scene.IsTransparent(Object.Batches[Object.OpaqueBatches].Material)) {
    ++Object.OpaqueBatches;
  }
}

// Below this many faces in all, starting threads costs more than it saves.
constexpr size_t kFacesForThreads = 100000;
constexpr unsigned kMostThreads = 4;

}  // namespace

TAuthoredScene TAuthoredScene::Build(const T3DModel& Model) {
  return BuildWith(Model, TMadeObject(), false, kMostThreads);
}

TAuthoredScene TAuthoredScene::Build(const T3DModel& Model, const TMadeObject& Made) {
  return BuildWith(Model, Made, false, kMostThreads);
}

TAuthoredScene TAuthoredScene::BuildTails(T3DModel& Model) {
  return BuildWith(Model, TMadeObject(), true, kMostThreads);
}

TAuthoredScene TAuthoredScene::BuildOnOneThread(const T3DModel& Model) { return BuildWith(Model, TMadeObject(), false, 1); }

TAuthoredScene TAuthoredScene::BuildWith(const T3DModel& Model, const TMadeObject& Made, bool Tails,
                                         unsigned MostThreads) {
  TAuthoredScene scene;
  // Materials by name: the first of a name wins, as in the loader.
  std::unordered_map<std::string_view, int32_t> byName;
  for (const TMaterialRecord& record : Model.MaterialRecords()) scene.Materials.push_back(SceneMaterial(record));
  for (size_t i = 0; i < scene.Materials.size(); ++i) {
    byName.emplace(scene.Materials[i].Name, static_cast<int32_t>(i));
  }
  const size_t objectCount = static_cast<size_t>(Model.ObjectCount());
  scene.Objects.resize(objectCount);
  size_t faces = 0;
  for (size_t i = 0; i < objectCount; ++i) faces += Model.Objects(static_cast<int32_t>(i))->Faces.size();
  // Objects are independent of each other: a large model's are built on
  // several threads, each taking the next object not yet taken.
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      for (size_t i = next++; i < objectCount; i = next++) {
        T3DObject& source = *Model.Objects(static_cast<int32_t>(i));
        if (Made && Made(i, scene.Objects[i])) {
          TakeMadeObject(scene, source, scene.Objects[i]);
        } else {
          scene.Objects[i] = TSceneObject();
          BuildObject(scene, byName, source, scene.Objects[i], Tails);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = objectCount;
    }
  };
  const unsigned threads = faces >= kFacesForThreads
                               ? std::min({std::max(std::thread::hardware_concurrency(), 1u), MostThreads,
                                           static_cast<unsigned>(std::min<size_t>(objectCount, kMostThreads))})
                               : 1u;
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return scene;
}
