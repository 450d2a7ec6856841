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
  MaterialIndex.clear();
  Indexed = 0;
  RecordedMaterials.clear();
  SceneRecorded = {};
  RecordedVersion = 0;
}

TMaterial* T3DModel::AddMaterial() {
  MaterialList.push_back(std::make_unique<TMaterial>());
  return MaterialList.back().get();
}

const TMaterial* T3DModel::FindMaterial(const std::string& Name) const {
  // Materials are read whole before the next begins: all but the last are
  // settled and go into the index once; the last is compared as it stands.
  const size_t settled = MaterialList.empty() ? 0 : MaterialList.size() - 1;
  for (; Indexed < settled; ++Indexed) MaterialIndex.emplace(MaterialList[Indexed]->Name, static_cast<int32_t>(Indexed));
  const auto found = MaterialIndex.find(Name);
  if (found != MaterialIndex.end()) return MaterialList[static_cast<size_t>(found->second)].get();
  if (!MaterialList.empty() && MaterialList.back()->Name == Name) return MaterialList.back().get();
  return nullptr;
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
    record.Name = TextBeforeNul(material->Name);
    record.TextureFile = TextBeforeNul(material->TextureFile);
    record.HasTexture = material->HasTexture;
    record.TextureId = material->TextureId;
    RecordedMaterials.push_back(std::move(record));
  }
  for (auto& material : MaterialList) material.reset();
  MaterialList.clear();
  MaterialIndex.clear();
  Indexed = 0;
  RootChunk.reset();
  FileHandle.Close();
}

void T3DModel::CalculateNormals() {
  for (auto& object : ObjectList) object->CalculateNormals();
}
