// Taking the library's drawing arrays into the authored scene, after
// checking that they belong to the walked object and stay within its arrays.
#include "LibraryScene.h"

#include <algorithm>
#include <cstring>

namespace {

// True when Made can be drawn as Source: the same name, at least its
// vertices, whole arrays, every index a vertex and every batch within the
// indices.
bool Fits(const v3ds::TObject& Made, const T3DObject& Source, size_t MaterialCount) {
  const size_t vertices = Made.VertexCount();
  if (Made.Name != Source.Name || vertices < Source.Vertices.size() || Made.Positions.size() != vertices * 3 ||
      Made.Normals.size() != vertices * 3 || Made.TexCoords.size() != vertices * 2 || Made.Indices.size() % 3 != 0) {
    return false;
  }
  const auto within = [vertices](uint32_t Index) { return Index < vertices; };
  if (!std::all_of(Made.Indices.begin(), Made.Indices.end(), within)) return false;
  return std::all_of(Made.Batches.begin(), Made.Batches.end(), [&](const v3ds::TBatch& Batch) {
    return Batch.Material >= -1 && (Batch.Material < 0 || static_cast<size_t>(Batch.Material) < MaterialCount) &&
           Batch.FirstIndex <= Made.Indices.size() && Batch.IndexCount <= Made.Indices.size() - Batch.FirstIndex;
  });
}

template <typename TVector>
void CopyFloats(const std::vector<float>& From, std::vector<TVector>& To) {
  static_assert(sizeof(TVector) % sizeof(float) == 0);
  To.resize(From.size() * sizeof(float) / sizeof(TVector));
  if (!From.empty()) std::memcpy(static_cast<void*>(To.data()), From.data(), From.size() * sizeof(float));
}

}  // namespace

TAuthoredScene SceneFromLibrary(const T3DModel& Model, const v3ds::TScene& Library) {
  const bool sameObjects = Library.Objects.size() == static_cast<size_t>(Model.ObjectCount());
  const size_t materials = Model.MaterialRecords().size();
  return TAuthoredScene::Build(Model, [&](size_t Index, TSceneObject& Object) {
    if (!sameObjects) return false;
    const v3ds::TObject& made = Library.Objects[Index];
    if (!Fits(made, *Model.Objects(static_cast<int32_t>(Index)), materials)) return false;
    CopyFloats(made.Positions, Object.Positions);
    CopyFloats(made.Normals, Object.Normals);
    CopyFloats(made.TexCoords, Object.TexCoords);
    Object.Indices = made.Indices;
    Object.Batches.reserve(made.Batches.size());
    for (const v3ds::TBatch& batch : made.Batches) {
      Object.Batches.push_back({batch.Material, batch.FirstIndex, batch.IndexCount});
    }
    return true;
  });
}
