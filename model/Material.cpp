// Material construction, the material chunk reader and CopyFrom.
#include "Material.h"

#include "Chunk.h"

namespace {
constexpr uint32_t kGlFront = 0x0404;
constexpr uint32_t kGlAmbient = 0x1200;
constexpr uint32_t kGlDiffuse = 0x1201;
constexpr uint32_t kGlSpecular = 0x1202;
constexpr uint32_t kGlEmission = 0x1600;
}  // namespace

TMaterialProperties::TMaterialProperties(uint32_t AFace, uint32_t AParam) : Face(AFace), Param(AParam) {}

TMaterial::TMaterial() {
  Ambient = std::make_unique<TMaterialProperties>(kGlFront, kGlAmbient);
  Diffuse = std::make_unique<TMaterialProperties>(kGlFront, kGlDiffuse);
  Specular = std::make_unique<TMaterialProperties>(kGlFront, kGlSpecular);
  Emission = std::make_unique<TMaterialProperties>(kGlFront, kGlEmission);
}

TMaterial::~TMaterial() {
  Emission.reset();
  Specular.reset();
  Diffuse.reset();
  Ambient.reset();
}

// Placeholder until the material reader lands: consumes the chunk.
void TMaterial::ReadChunks(TChunk& Chunk) { Chunk.Skip(); }

void TMaterial::ReadSubChunkData(TChunk& Chunk, void*, int32_t) { Chunk.Skip(); }

void TMaterial::CopyFrom(const TMaterial& Source) {
  Name = Source.Name;
  TextureFile = Source.TextureFile;
  Ambient->Color = Source.Ambient->Color;
  Diffuse->Color = Source.Diffuse->Color;
  Specular->Color = Source.Specular->Color;
  Shininess = Source.Shininess;
  HasTexture = Source.HasTexture;
  TextureId = Source.TextureId;
}
