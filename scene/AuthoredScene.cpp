// Building the authored scene from a loaded model: the file's materials as
// recorded, each face's material from its object's material groups, corner
// normals by smoothing group, and the corners laid out batch by batch.
#include "AuthoredScene.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "CornerNormals.h"
#include "Generate.h"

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

// The faces drawn in their own order (the usual object: one material, every
// face drawable): drawing corner i is face corner i. The corner normals are
// made in one pass over the faces; the arrays that are plain copies (the
// drawing normals of the corner normals, the corners' vertices of the faces'
// indices) are copied whole, and the positions and texture coordinates are
// generated from the corners' vertices, each element written once.
void WriteInFaceOrder(const T3DObject& Source, TCornerNormals& Made, TSceneObject& Object) {
  const size_t corners = Source.Faces.size() * 3;
  Object.CornerNormals.resize(corners);
  TVec3f* cornerNormals = Object.CornerNormals.data();
  for (size_t f = 0, at = 0; at < corners; ++f, at += 3) Made.Face(f, cornerNormals + at, at);
  Made.Finish({cornerNormals});
  Object.Normals = Object.CornerNormals;
  // A face is its three vertex indices, in corner order.
  static_assert(sizeof(TFace3) == 3 * sizeof(uint32_t));
  Object.CornerVertex.resize(corners);
  if (corners > 0) std::memcpy(Object.CornerVertex.data(), Source.Faces.data(), corners * sizeof(uint32_t));
  const uint32_t* cornerVertex = Object.CornerVertex.data();
  const TVec3f* vertices = Source.Vertices.data();
  Generate(Object.Positions, corners, [&](size_t C) { return vertices[cornerVertex[C]]; });
  const TTexCoord2f* texCoords = Source.TexCoords.data();
  const size_t texCoordCount = Source.TexCoords.size();
  Generate(Object.TexCoords, corners, [&](size_t C) {
    const uint32_t v = cornerVertex[C];
    return v < texCoordCount ? texCoords[v] : TTexCoord2f{};
  });
}

// Faces in batches of several materials, or some not drawable: the corner
// normals in face order first (zero for a face naming a missing vertex), then
// the drawing arrays gathered from them and the vertices in drawing order.
void WriteInDrawingOrder(const T3DObject& Source, TCornerNormals& Made, const std::vector<uint32_t>& DrawOrder,
                         TSceneObject& Object) {
  const size_t faceCount = Source.Faces.size();
  Object.CornerNormals.resize(faceCount * 3);
  TVec3f* cornerNormals = Object.CornerNormals.data();
  for (size_t f = 0; f < faceCount; ++f) {
    if (Source.FaceInRange(Source.Faces[f])) Made.Face(f, cornerNormals + f * 3, f * 3);
  }
  Made.Finish({cornerNormals});

  const size_t corners = DrawOrder.size() * 3;
  Object.Normals.resize(corners);
  Object.Positions.resize(corners);
  Object.TexCoords.resize(corners);
  Object.CornerVertex.resize(corners);
  const TVec3f* vertices = Source.Vertices.data();
  const TTexCoord2f* texCoords = Source.TexCoords.data();
  const size_t texCoordCount = Source.TexCoords.size();
  TVec3f* normals = Object.Normals.data();
  TVec3f* positions = Object.Positions.data();
  TTexCoord2f* uvs = Object.TexCoords.data();
  uint32_t* cornerVertex = Object.CornerVertex.data();
  for (size_t i = 0, at = 0; i < DrawOrder.size(); ++i, at += 3) {
    const size_t f = DrawOrder[i];
    const TFace3& face = Source.Faces[f];
    const uint32_t named[3] = {face.A, face.B, face.C};
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = named[k];
      normals[at + k] = cornerNormals[f * 3 + k];
      positions[at + k] = vertices[v];
      uvs[at + k] = v < texCoordCount ? texCoords[v] : TTexCoord2f{};
      cornerVertex[at + k] = v;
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
  const size_t objectCount = static_cast<size_t>(Model.ObjectCount());
  scene.Objects.resize(objectCount);
  for (size_t i = 0; i < objectCount; ++i) {
    const T3DObject& source = *Model.Objects(static_cast<int32_t>(i));
    TSceneObject& object = scene.Objects[i];
    object.Source = &source;
    object.HasSmoothing = source.HasSmoothing;
    AssignFaceMaterials(source, byName, object);
    object.Smoothing.assign(source.Faces.size(), 0);
    if (source.HasSmoothing) {
      const size_t n = std::min(source.SmoothingGroups.size(), source.Faces.size());
      std::copy_n(source.SmoothingGroups.begin(), n, object.Smoothing.begin());
    }
    TCornerNormals made(source, object.HasSmoothing ? object.Smoothing.data() : nullptr);
    const std::vector<uint32_t> drawOrder = PlanBatches(scene, source, object);
    // No drawing order with a batch: the faces' own order.
    if (drawOrder.empty() && !object.Batches.empty()) {
      WriteInFaceOrder(source, made, object);
    } else {
      WriteInDrawingOrder(source, made, drawOrder, object);
    }
  }
  return scene;
}
