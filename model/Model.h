// T3DModel: the model container. LoadFromFile walks a .3ds file once, in file
// order, building mesh objects (with their own copies of the materials they
// name) and then their smooth normals; Draw sends every visible object to
// OpenGL. The OpenGL context must be current while a model is loaded, cleared
// or destroyed, since objects create and delete texture names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Chunk.h"
#include "FileAccess.h"
#include "Recorded.h"
#include "SceneRecord.h"

class TMaterial;
class T3DObject;

class T3DModel {
 public:
  T3DModel();
  virtual ~T3DModel();
  T3DModel(const T3DModel&) = delete;
  T3DModel& operator=(const T3DModel&) = delete;

  // True when the file could be opened and starts with the main chunk;
  // nothing found further on makes it false. Shows no message on false.
  bool LoadFromFile(const std::string& FileName);
  void Clear();
  TMaterial* AddMaterial();
  T3DObject* AddObject();
  int32_t MaterialCount() const { return static_cast<int32_t>(MaterialList.size()); }
  int32_t ObjectCount() const { return static_cast<int32_t>(ObjectList.size()); }
  TMaterial* Materials(int32_t Index) const { return MaterialList[static_cast<size_t>(Index)].get(); }
  T3DObject* Objects(int32_t Index) const { return ObjectList[static_cast<size_t>(Index)].get(); }
  // The first material added so far whose name is exactly Name, letter case
  // included; nullptr when none is. Near constant time however many there
  // are (a file may hold tens of thousands, each group of faces asks).
  const TMaterial* FindMaterial(const std::string& Name) const;
  void EndLoad();
  void CalculateNormals();
  void Draw();
  // Every material of the last load, in file order, as the reader recorded
  // it; kept after the load (the load-time materials are not) until Clear.
  const std::vector<TMaterialRecord>& MaterialRecords() const { return RecordedMaterials; }
  // The keyframer, cameras, lights and colours of the last load, until Clear.
  const TSceneRecord& SceneRecords() const { return SceneRecorded; }
  TSceneRecord& RecordedScene() { return SceneRecorded; }
  // The value of the last version chunk of the last load; 0 without one.
  uint32_t FileVersion() const { return RecordedVersion; }
  void RecordVersion(uint32_t Version) { RecordedVersion = Version; }

  // Set by the layers that show a file as its author made it (never by the
  // fixed viewer); read by every LoadFromFile until it is changed. Such a load
  // reads the editor chunk's first sub-chunk like any other unless it is the
  // mesh version (real files may start with a material or an object), and a
  // map's file name ends at its first NUL before the map is loaded.
  bool AuthoredLoad = false;

  // The root chunk reader; exists only inside LoadFromFile.
  TChunk* Chunk() const { return RootChunk.get(); }
  TFile FileHandle;
  // Told every step of the chunk walk of each load while set (not owned);
  // see ChunkObserver.h.
  TChunkObserver* ChunkObserver = nullptr;

 private:
  std::vector<std::unique_ptr<TMaterial>> MaterialList;
  // Names of MaterialList[0, Indexed) to the first index that bears each; the
  // last material is never indexed, as it may still be being read.
  mutable std::unordered_map<std::string, int32_t> MaterialIndex;
  mutable size_t Indexed = 0;
  std::unique_ptr<TChunk> RootChunk;
  std::vector<std::unique_ptr<T3DObject>> ObjectList;
  std::vector<TMaterialRecord> RecordedMaterials;
  TSceneRecord SceneRecorded;
  uint32_t RecordedVersion = 0;
};
