// Building the authored scene from a loaded model: the file's materials as
// recorded, each face's material from its object's material groups, corner
// normals by smoothing group, and the corners laid out batch by batch.
#include "AuthoredScene.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "CornerNormals.h"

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

// Batches in drawing order: opaque materials first, then transparent ones,
// each group in the order its material first appears among the faces. The
// corners of every drawable face are written at their batch's place.
void LayOutBatches(const TAuthoredScene& Scene, const T3DObject& Source, TSceneObject& Object) {
  const size_t faceCount = Source.Faces.size();
  // Batch slot of every material index (+1, so the default material is 0).
  std::vector<int32_t> slot(Scene.Materials.size() + 1, -1);
  std::vector<int32_t> order;  // material indices in first-appearance order
  std::vector<uint32_t> faces;  // drawable faces per slot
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
  }
  std::stable_partition(order.begin(), order.end(), [&](int32_t m) { return !Scene.IsTransparent(m); });
  uint32_t corner = 0;
  for (const int32_t material : order) {
    const int32_t s = slot[static_cast<size_t>(material + 1)];
    const uint32_t count = faces[static_cast<size_t>(s)] * 3;
    Object.Batches.push_back({material, corner, count});
    corner += count;
    if (!Scene.IsTransparent(material)) ++Object.OpaqueBatches;
  }
  // Where the next corner of each batch goes.
  std::vector<uint32_t> next(slot.size(), 0);
  for (const TSceneBatch& batch : Object.Batches) next[static_cast<size_t>(batch.Material + 1)] = batch.FirstCorner;

  Object.Positions.resize(corner);
  Object.Normals.resize(corner);
  Object.TexCoords.resize(corner);
  Object.CornerVertex.resize(corner);
  const TVec3f* vertices = Source.Vertices.data();
  const TTexCoord2f* texCoords = Source.TexCoords.data();
  const size_t texCoordCount = Source.TexCoords.size();
  const TVec3f* cornerNormals = Object.CornerNormals.data();
  TVec3f* positions = Object.Positions.data();
  TVec3f* normals = Object.Normals.data();
  TTexCoord2f* uvs = Object.TexCoords.data();
  uint32_t* cornerVertex = Object.CornerVertex.data();
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Source.Faces[f];
    if (!Source.FaceInRange(face)) continue;
    uint32_t& at = next[static_cast<size_t>(Object.FaceMaterial[f] + 1)];
    const uint32_t corners[3] = {face.A, face.B, face.C};
    for (size_t k = 0; k < 3; ++k, ++at) {
      const uint32_t v = corners[k];
      positions[at] = vertices[v];
      normals[at] = cornerNormals[f * 3 + k];
      uvs[at] = v < texCoordCount ? texCoords[v] : TTexCoord2f{};
      cornerVertex[at] = v;
    }
  }
}

}  // namespace

TAuthoredScene TAuthoredScene::Build(const T3DModel& Model) {
  TAuthoredScene scene;
  // Materials by name: the first of a name wins, as in the loader.
  std::unordered_map<std::string_view, int32_t> byName;
  for (const TMaterialRecord& record : Model.MaterialRecords()) scene.Materials.push_back(SceneMaterial(record));
  for (size_t i = 0; i < scene.Materials.size(); ++i) {
    byName.emplace(scene.Materials[i].Name, static_cast<int32_t>(i));
  }
  scene.Objects.reserve(static_cast<size_t>(Model.ObjectCount()));
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& source = *Model.Objects(i);
    TSceneObject& object = scene.Objects.emplace_back();
    object.Source = &source;
    object.HasSmoothing = source.HasSmoothing;
    AssignFaceMaterials(source, byName, object);
    object.Smoothing.assign(source.Faces.size(), 0);
    if (source.HasSmoothing) {
      const size_t n = std::min(source.SmoothingGroups.size(), source.Faces.size());
      std::copy_n(source.SmoothingGroups.begin(), n, object.Smoothing.begin());
    }
    ComputeCornerNormals(source, object.HasSmoothing ? object.Smoothing.data() : nullptr, object.CornerNormals);
    LayOutBatches(scene, source, object);
  }
  return scene;
}
