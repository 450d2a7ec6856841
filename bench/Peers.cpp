// lib3ds (1.3) and Assimp behind one small interface. Assimp is asked for no
// post-processing, lib3ds for nothing beyond its load: both do less than our
// loader, which also computes smooth normals.
#include "Peers.h"

#if V3DS_BENCH_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#endif
#if V3DS_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace bench {

bool HaveLib3ds() { return V3DS_BENCH_LIB3DS != 0; }
bool HaveAssimp() { return V3DS_BENCH_ASSIMP != 0; }

long Lib3dsLoad([[maybe_unused]] const std::string& Path) {
#if V3DS_BENCH_LIB3DS
  Lib3dsFile* file = lib3ds_file_load(Path.c_str());
  if (file == nullptr) return 0;
  long vertices = 0;
  for (Lib3dsMesh* mesh = file->meshes; mesh != nullptr; mesh = mesh->next) vertices += mesh->points;
  lib3ds_file_free(file);
  return vertices;
#else
  return 0;
#endif
}

long AssimpLoad([[maybe_unused]] const std::string& Path) {
#if V3DS_BENCH_ASSIMP
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(Path, 0);
  if (scene == nullptr) return 0;
  long vertices = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) vertices += scene->mMeshes[i]->mNumVertices;
  return vertices;
#else
  return 0;
#endif
}

}  // namespace bench
