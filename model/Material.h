// Materials: colours, shininess, transparency and an optional texture map.
// TMaterial reads a material chunk (0xAFFF) and is copied into every mesh
// object that names it; Apply turns it into OpenGL material state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Recorded.h"
#include "Vectors.h"

class TChunk;

// One material colour with the face and parameter OpenGL receives it for.
class TMaterialProperties {
 public:
  TRGBAColor Color;
  uint32_t Face;
  uint32_t Param;

  TMaterialProperties(uint32_t AFace, uint32_t AParam);
  virtual ~TMaterialProperties() = default;
  // glMaterialfv(Face, Param, Color).
  void Apply() const;
};

class TMaterial {
 public:
  std::string Name;
  std::string TextureFile;
  bool HasTexture = false;
  uint32_t TextureId = 0;  // not owned: the mesh object holding the copy deletes it
  bool DisableTexture = false;
  bool SphereMapT = false;
  bool SphereMapS = false;
  std::unique_ptr<TMaterialProperties> Ambient;
  std::unique_ptr<TMaterialProperties> Emission;
  std::unique_ptr<TMaterialProperties> Specular;
  std::unique_ptr<TMaterialProperties> Diffuse;
  float Shininess = 0.0f;
  float Transparency = 0.0f;
  // What the reader saw beside the fields above; drawing never reads it.
  TMaterialRecord Recorded;

  TMaterial();
  virtual ~TMaterial();
  TMaterial(const TMaterial&) = delete;
  TMaterial& operator=(const TMaterial&) = delete;

  // Reads every sub-chunk of the chunk whose header Chunk has just read
  // (a material, or a texture map inside one).
  void ReadChunks(TChunk& Chunk);
  // Reads the first nested sub-chunk of Chunk into Destination, at most
  // Capacity bytes; the rest of that sub-chunk is read past. Bytes it does not
  // supply are left as they were; a Chunk without data has no nested
  // sub-chunk, and nothing is read.
  void ReadSubChunkData(TChunk& Chunk, void* Destination, int32_t Capacity);
  // Copies name, texture file, ambient, diffuse and specular colours,
  // shininess, HasTexture and TextureId (the texture name is shared).
  void CopyFrom(const TMaterial& Source);
  bool TextureEnabled() const { return HasTexture && !DisableTexture; }
  void Apply() const;
};
