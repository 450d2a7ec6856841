// Building the authored scene from a loaded model.
#include "AuthoredScene.h"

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

TAuthoredScene TAuthoredScene::Build(const T3DModel& Model) {
  TAuthoredScene scene;
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& source = *Model.Objects(i);
    TSceneObject& object = scene.Objects.emplace_back();
    object.Source = &source;
    const size_t faceCount = source.Faces.size();
    object.FaceMaterial.assign(faceCount, -1);
    object.Smoothing.assign(faceCount, 0);
    object.CornerNormals.assign(faceCount * 3, TVec3f{});
    TSceneBatch batch;
    for (size_t f = 0; f < faceCount; ++f) {
      const TFace3& face = source.Faces[f];
      if (!source.FaceInRange(face)) continue;
      const uint32_t corners[3] = {face.A, face.B, face.C};
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = corners[k];
        const TVec3f normal = v < source.Normals.size() ? source.Normals[v] : TVec3f{};
        object.CornerNormals[f * 3 + static_cast<size_t>(k)] = normal;
        object.Positions.push_back(source.Vertices[v]);
        object.Normals.push_back(normal);
        object.TexCoords.push_back(v < source.TexCoords.size() ? source.TexCoords[v] : TTexCoord2f{});
        object.CornerVertex.push_back(v);
      }
    }
    batch.CornerCount = static_cast<uint32_t>(object.Positions.size());
    if (batch.CornerCount > 0) object.Batches.push_back(batch);
  }
  return scene;
}
