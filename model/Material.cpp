// Material construction, the material chunk reader and CopyFrom.
#include "Material.h"

#include <algorithm>

#include "Chunk.h"
#include "ChunkIds.h"
#include "MessageBox.h"
#include "Textures.h"  // Required for: TextureFromFile(), ETextureError

namespace {
constexpr uint32_t kGlFront = 0x0404;
constexpr uint32_t kGlAmbient = 0x1200;
constexpr uint32_t kGlDiffuse = 0x1201;
constexpr uint32_t kGlSpecular = 0x1202;
constexpr uint32_t kGlEmission = 0x1600;

// Text sub-chunks (names, map file names): every data byte but the last, which
// is the NUL of a well-formed name. The text is read in pieces so that a
// Length no file could back never becomes one huge allocation; when the file
// ends early the text is what it delivered, less its last byte.
void ReadText(TChunk& Chunk, std::string& Text) {
  constexpr int32_t kPiece = 64 * 1024;
  Text.clear();
  for (int32_t left = Chunk.BytesLeft(); left > 0 && Chunk.HasMore(); left = Chunk.BytesLeft()) {
    const size_t had = Text.size();
    const int32_t want = std::min(left, kPiece);
    Text.resize(had + static_cast<size_t>(want));
    const int32_t before = Chunk.BytesRead;
    Chunk.ReadBytes(Text.data() + had, want);
    const int32_t got = Chunk.BytesRead - before;
    Text.resize(had + static_cast<size_t>(got));
    if (got < want) break;
  }
  if (!Text.empty()) Text.pop_back();
}

// The first nested sub-chunk of a colour chunk as a 24-bit colour.
TRGBAColor ReadColor(TMaterial& Material, TChunk& Chunk) {
  uint8_t rgb[3] = {0, 0, 0};
  Material.ReadSubChunkData(Chunk, rgb, sizeof rgb);
  TRGBAColor color;
  ColorToRGBA(static_cast<uint32_t>(rgb[0]) | static_cast<uint32_t>(rgb[1]) << 8 | static_cast<uint32_t>(rgb[2]) << 16,
              color);
  return color;
}

// The first nested sub-chunk of a percentage chunk as a 16-bit integer.
int ReadPercentage(TMaterial& Material, TChunk& Chunk) {
  uint8_t bytes[2] = {0, 0};
  Material.ReadSubChunkData(Chunk, bytes, sizeof bytes);
  return bytes[0] | bytes[1] << 8;
}

// A map file name loads its texture at once.
void LoadTexture(TMaterial& Material) {
  // The reader works on a copy of TextureId, so that a raised error leaves
  // the material's own untouched.
  uint32_t textureId = Material.TextureId;
  try {
    Material.HasTexture = TextureFromFile(Material.TextureFile, textureId, false);
    Material.TextureId = textureId;
  } catch (const ETextureError& error) {
    // A broken picture costs the texture, not the model: one box, and the
    // load goes on.
    Material.HasTexture = false;
    ShowMessageBox("Couldn't load texture \"" + Material.TextureFile + "\": " + error.Reason(), "Texture Error");
  }
}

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

void TMaterial::ReadChunks(TChunk& Chunk) {
  ForEachSubChunk(Chunk, [this](TChunk& child) {
    switch (child.ID) {
      case ChunkId::MaterialName:
        ReadText(child, Name);
        break;
      // Colour and percentage handlers consume only their first nested
      // sub-chunk; any further ones are met by this loop as unknown IDs.
      case ChunkId::Ambient:
        Ambient->Color = ReadColor(*this, child);
        break;
      case ChunkId::Diffuse:
        Diffuse->Color = ReadColor(*this, child);
        break;
      case ChunkId::Specular:
        Specular->Color = ReadColor(*this, child);
        break;
      case ChunkId::Shininess:
        Shininess = static_cast<float>(128.0 - ReadPercentage(*this, child) * 1.28);
        break;
      case ChunkId::Transparency:
        Transparency = static_cast<float>(1.0 - ReadPercentage(*this, child) / 100.0);
        break;
      case ChunkId::TextureMap:
        if (child.Depth < kMaxChunkDepth) {
          ReadChunks(child);
        } else {
          child.Skip();
        }
        break;
      case ChunkId::MapFileName:
        ReadText(child, TextureFile);
        LoadTexture(*this);
        break;
      default:
        child.Skip();
        break;
    }
  });
}

void TMaterial::ReadSubChunkData(TChunk& Chunk, void* Destination, int32_t Capacity) {
  // A chunk without data has no nested sub-chunk: the next header belongs to
  // a sibling and is left for the loop that owns it.
  if (!Chunk.HasMore()) return;
  TChunk nested = TChunk::ChildOf(Chunk);
  const int32_t room = Chunk.BytesLeft();
  nested.ReadHeader();
  if (nested.HeaderComplete()) {
    nested.LimitTo(room);
    nested.ReadBytes(Destination, std::min(Capacity, nested.BytesLeft()));
    nested.Skip();
  }
  Chunk.AddBytes(nested.BytesRead);
}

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
