// Material construction, the material chunk reader and CopyFrom.
#include "Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Chunk.h"
#include "ChunkIds.h"
#include "MessageBox.h"
#include "Model.h"
#include "SceneRead.h"
#include "TextureHost.h"  // Required for: HostLoadTexture()
#include "Textures.h"     // Required for: ETextureError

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

// The first nested sub-chunk of Chunk: its ID and its first data bytes, at
// most Capacity of them; the rest of it is read past. Returns the bytes
// stored (0 without a nested sub-chunk, Id then 0).
// Kind, when given, is what an observer hears the bytes stored as.
int32_t ReadNested(TChunk& Chunk, void* Destination, int32_t Capacity, uint16_t& Id,
                   const TChunkFact::TKind* Kind = nullptr) {
  Id = 0;
  // A chunk without data has no nested sub-chunk: the next header belongs to
  // a sibling and is left for the loop that owns it.
  if (!Chunk.HasMore()) return 0;
  TChunk nested = TChunk::ChildOf(Chunk);
  const int32_t room = Chunk.BytesLeft();
  nested.ReadHeader();
  int32_t stored = 0;
  if (nested.HeaderComplete()) {
    nested.LimitTo(room);
    nested.TellEntered(room);
    Id = nested.ID;
    const int32_t before = nested.BytesRead;
    nested.ReadBytes(Destination, std::min(Capacity, nested.BytesLeft()));
    stored = nested.BytesRead - before;
    nested.Skip();
    if (Kind != nullptr) {
      nested.Tell(TChunkFact::Data(*Kind, Destination, stored));
    }
  } else {
    nested.TellEntered(room);
  }
  Chunk.AddBytes(nested.BytesRead);
  return stored;
}

// A colour or percentage sub-chunk as read: its ID and up to 12 data bytes
// (three floats). The material's own fields take the first bytes whatever the
// ID says; the record looks at the ID.
struct TNestedValue {
  uint16_t Id = 0;
  uint8_t Bytes[12] = {};
  int32_t Count = 0;
};

TNestedValue ReadNestedValue(TChunk& Chunk, TChunkFact::TKind Kind) {
  TNestedValue value;
  value.Count = ReadNested(Chunk, value.Bytes, sizeof value.Bytes, value.Id, &Kind);
  return value;
}

// A sub-chunk met directly by the material's loop, read the same way.
TNestedValue ReadOwnValue(TChunk& Chunk) {
  TNestedValue value;
  value.Id = Chunk.ID;
  const int32_t before = Chunk.BytesRead;
  Chunk.ReadBytes(value.Bytes, std::min<int32_t>(sizeof value.Bytes, Chunk.BytesLeft()));
  value.Count = Chunk.BytesRead - before;
  Chunk.Skip();
  return value;
}

TRGBAColor ByteColor(const uint8_t* Rgb) {
  TRGBAColor color;
  ColorToRGBA(static_cast<uint32_t>(Rgb[0]) | static_cast<uint32_t>(Rgb[1]) << 8 | static_cast<uint32_t>(Rgb[2]) << 16,
              color);
  return color;
}

float FloatAt(const uint8_t* Bytes) {
  float value;
  std::memcpy(&value, Bytes, sizeof value);  // little-endian, as this machine
  return value;
}

// Clamped to [0, 1]; a value that is not finite reads as 0.
float Channel(const uint8_t* Bytes) {
  const float value = FloatAt(Bytes);
  return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The colour a nested sub-chunk holds by its type, when it is one of the four
// colour types and its data holds the whole value.
bool TypedColor(const TNestedValue& Value, TRGBAColor& Color) {
  switch (Value.Id) {
    case ChunkId::ColorF:
    case ChunkId::LinColorF:
      if (Value.Count < 12) return false;
      Color = {Channel(Value.Bytes), Channel(Value.Bytes + 4), Channel(Value.Bytes + 8), 1.0f};
      return true;
    case ChunkId::Color24:
    case ChunkId::LinColor24:
      if (Value.Count < 3) return false;
      Color = ByteColor(Value.Bytes);
      return true;
    default:
      return false;
  }
}

// The percentage a nested sub-chunk holds by its type.
bool TypedPercentage(const TNestedValue& Value, double& Percentage) {
  if (Value.Id == ChunkId::PercentInt && Value.Count >= 2) {
    Percentage = Value.Bytes[0] | Value.Bytes[1] << 8;
    return true;
  }
  if (Value.Id == ChunkId::PercentFloat && Value.Count >= 4) {
    const float value = FloatAt(Value.Bytes);
    Percentage = std::isfinite(value) ? value : 0.0;
    return true;
  }
  return false;
}

double ShininessOf(double Percentage) { return 128.0 - Percentage * 1.28; }
double TransparencyOf(double Percentage) { return 1.0 - Percentage / 100.0; }

// A float parameter of the texture map; one its data cannot hold whole, or
// that is not finite, leaves Target as it was.
void ReadMapFloat(TChunk& Chunk, float& Target) {
  const TNestedValue value = ReadOwnValue(Chunk);
  if (value.Count < 4) return;
  const float read = FloatAt(value.Bytes);
  if (std::isfinite(read)) Target = read;
}

// A map file name loads its texture at once.
void LoadTexture(TMaterial& Material) {
  // The reader works on a copy of TextureId, so that a raised error leaves
  // the material's own untouched.
  uint32_t textureId = Material.TextureId;
  try {
    Material.HasTexture = HostLoadTexture(Material.TextureFile, textureId);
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

namespace {

// A colour or percentage chunk whose first nested sub-chunk is of no type the
// record knows: its further nested sub-chunks come to the material's loop as
// if they were the material's own, and the first of a known type among those
// that lie inside the chunk gives the record.
struct TPendingValue {
  enum TKind { pkNone, pkColor, pkShininess, pkTransparency } Kind = pkNone;
  TRGBAColor* Color = nullptr;
  int32_t End = 0;  // where the chunk ends, in its parent's count
};

void ReadColorChunk(TChunk& Chunk, int32_t Start, TRGBAColor& Own, TRGBAColor& Record, TPendingValue& Pending) {
  const TNestedValue value = ReadNestedValue(Chunk, TChunkFact::Colour);
  // The material's own colour: the first three data bytes, whatever the type.
  Own = ByteColor(value.Bytes);
  if (TypedColor(value, Record)) return;
  Record = Own;
  Pending = {TPendingValue::pkColor, &Record, Start + Chunk.Length};
}

// The first two data bytes as the material's own percentage; the typed one,
// when there is one, in Typed.
int ReadPercentageChunk(TChunk& Chunk, int32_t Start, TPendingValue::TKind Kind, double& Typed, bool& IsTyped,
                        TPendingValue& Pending) {
  const TNestedValue value = ReadNestedValue(Chunk, TChunkFact::Percentage);
  IsTyped = TypedPercentage(value, Typed);
  if (!IsTyped) Pending = {Kind, nullptr, Start + Chunk.Length};
  return value.Bytes[0] | value.Bytes[1] << 8;
}

}  // namespace

void TMaterial::ReadChunks(TChunk& Chunk) {
  TPendingValue pending;
  ForEachSubChunk(Chunk, [this, &Chunk, &pending](TChunk& child) {
    // Where this sub-chunk starts in Chunk's count (Chunk adds it afterwards).
    const int32_t start = Chunk.BytesRead;
    if (start >= pending.End) pending.Kind = TPendingValue::pkNone;
    switch (child.ID) {
      case ChunkId::MaterialName:
        ReadText(child, Name);
        if (child.Model->AuthoredLoad) Name = TextBeforeNul(Name);
        child.Tell(TChunkFact::Name(TChunkFact::Text, Name));
        break;
      // Colour and percentage handlers consume only their first nested
      // sub-chunk; any further ones are met by this loop as unknown IDs.
      case ChunkId::Ambient:
        ReadColorChunk(child, start, Ambient->Color, Recorded.Ambient, pending);
        break;
      case ChunkId::Diffuse:
        ReadColorChunk(child, start, Diffuse->Color, Recorded.Diffuse, pending);
        break;
      case ChunkId::Specular:
        ReadColorChunk(child, start, Specular->Color, Recorded.Specular, pending);
        break;
      case ChunkId::Shininess: {
        double typed = 0;
        bool isTyped = false;
        const int p = ReadPercentageChunk(child, start, TPendingValue::pkShininess, typed, isTyped, pending);
        Shininess = static_cast<float>(ShininessOf(p));
        Recorded.Shininess = static_cast<float>(ShininessOf(isTyped ? typed : p));
        Recorded.HasShininess = true;
        break;
      }
      case ChunkId::Transparency: {
        double typed = 0;
        bool isTyped = false;
        const int p = ReadPercentageChunk(child, start, TPendingValue::pkTransparency, typed, isTyped, pending);
        Transparency = static_cast<float>(TransparencyOf(p));
        Recorded.Transparency = static_cast<float>(TransparencyOf(isTyped ? typed : p));
        Recorded.HasTransparency = true;
        break;
      }
      // Nested colour and percentage sub-chunks met here are skipped; they
      // only complete a record still waiting for its typed value.
      case ChunkId::ColorF:
      case ChunkId::Color24:
      case ChunkId::LinColor24:
      case ChunkId::LinColorF:
      case ChunkId::PercentInt:
      case ChunkId::PercentFloat: {
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        const TNestedValue value = ReadOwnValue(child);
        if (pending.Kind == TPendingValue::pkNone || start + child.Length > pending.End) break;
        double p = 0;
        if (pending.Kind == TPendingValue::pkColor) {
          if (TypedColor(value, *pending.Color)) pending.Kind = TPendingValue::pkNone;
        } else if (TypedPercentage(value, p)) {
          if (pending.Kind == TPendingValue::pkShininess) Recorded.Shininess = static_cast<float>(ShininessOf(p));
          else Recorded.Transparency = static_cast<float>(TransparencyOf(p));
          pending.Kind = TPendingValue::pkNone;
        }
        break;
      }
      case ChunkId::TwoSided:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        Recorded.TwoSided = true;
        child.Skip();
        break;
      case ChunkId::TextureMap:
        Recorded.HasMap = true;
        if (child.Depth < kMaxChunkDepth) {
          ReadChunks(child);
        } else {
          child.TellPassedOver(TChunkPass::TooDeep);
          child.Skip();
        }
        break;
      case ChunkId::MapFileName:
        ReadText(child, TextureFile);
        if (child.Model->AuthoredLoad) TextureFile = TextBeforeNul(TextureFile);
        child.Tell(TChunkFact::Name(TChunkFact::Text, TextureFile));
        LoadTexture(*this);
        break;
      case ChunkId::MapTiling: {
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        const TNestedValue value = ReadOwnValue(child);
        if (value.Count >= 2) Recorded.Tiling = static_cast<uint16_t>(value.Bytes[0] | value.Bytes[1] << 8);
        break;
      }
      case ChunkId::MapUScale:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadMapFloat(child, Recorded.UScale);
        break;
      case ChunkId::MapVScale:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadMapFloat(child, Recorded.VScale);
        break;
      case ChunkId::MapUOffset:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadMapFloat(child, Recorded.UOffset);
        break;
      case ChunkId::MapVOffset:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadMapFloat(child, Recorded.VOffset);
        break;
      case ChunkId::MapRotation:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadMapFloat(child, Recorded.Rotation);
        break;
      case ChunkId::SpecularMap:
      case ChunkId::OpacityMap:
      case ChunkId::ReflectionMap:
      case ChunkId::BumpMap:
      case ChunkId::ShininessMap:
      case ChunkId::SelfIllumMap:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordExtraMap(child, Recorded.Extras);
        break;
      case ChunkId::SelfIllumPercent:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordSelfIllum(child, Recorded.Extras);
        break;
      case ChunkId::Wire:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordWire(child, Recorded.Extras);
        break;
      case ChunkId::Shading:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordShading(child, Recorded.Extras);
        break;
      default:
        child.TellPassedOver(TChunkPass::NotRead);
        child.Skip();
        break;
    }
  });
}

void TMaterial::ReadSubChunkData(TChunk& Chunk, void* Destination, int32_t Capacity) {
  uint16_t id = 0;
  ReadNested(Chunk, Destination, Capacity, id);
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
