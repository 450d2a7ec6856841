// The model container: loading a whole file, clearing, and drawing.
#include "Model.h"

#include "ChunkIds.h"
#include "Material.h"
#include "Object3D.h"

T3DModel::T3DModel() = default;

T3DModel::~T3DModel() { Clear(); }

bool T3DModel::LoadFromFile(const std::string& FileName) {
  Clear();
  RootChunk = std::make_unique<TChunk>(this);
  // Whatever happens below, the load-time materials, the root reader and the
  // file are released before this returns.
  struct TEndLoad {
    T3DModel* Model;
    ~TEndLoad() { Model->EndLoad(); }
  } endLoad{this};

  FileHandle = TFile::Open(FileName);
  if (!FileHandle.IsOpen()) return false;
  RootChunk->FileHandle = &FileHandle;
  RootChunk->Observer = ChunkObserver;
  RootChunk->ReadHeader();
  RootChunk->TellEntered(-1);
  if (RootChunk->BytesRead < 2 || RootChunk->ID != ChunkId::Main) return false;
  RootChunk->ReadSubChunks(*RootChunk);
  CalculateNormals();
  return true;
}

void T3DModel::Clear() {
  for (auto& object : ObjectList) object.reset();
  ObjectList.clear();
  MaterialList.clear();
  RecordedMaterials.clear();
}

TMaterial* T3DModel::AddMaterial() {
  MaterialList.push_back(std::make_unique<TMaterial>());
  return MaterialList.back().get();
}

T3DObject* T3DModel::AddObject() {
  auto object = std::make_unique<T3DObject>();
  object->Id = ObjectCount() + 1;
  ObjectList.push_back(std::move(object));
  return ObjectList.back().get();
}

void T3DModel::EndLoad() {
  for (const auto& material : MaterialList) {
    TMaterialRecord record = material->Recorded;
    record.Name = material->Name;
    record.TextureFile = material->TextureFile;
    record.HasTexture = material->HasTexture;
    record.TextureId = material->TextureId;
    RecordedMaterials.push_back(std::move(record));
  }
  for (auto& material : MaterialList) material.reset();
  MaterialList.clear();
  RootChunk.reset();
  FileHandle.Close();
}

void T3DModel::CalculateNormals() {
  for (auto& object : ObjectList) object->CalculateNormals();
}

void T3DModel::Draw() {
  for (auto& object : ObjectList) {
    if (object->Visible) object->Draw();
  }
}
