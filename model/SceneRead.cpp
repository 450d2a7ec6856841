// Recording cameras, lights, the ambient and background colours, the master
// scale and a material's extra maps from chunk data copied out of the walk.
#include "SceneRead.h"

#include <algorithm>
#include <cmath>

#include "ByteChunks.h"
#include "Chunk.h"

namespace {

// Sub-chunk IDs read here: four colour types (float and byte, each plain and linear) and the two
// percentage types, 16-bit and float.
constexpr uint16_t kColorF = 0x0010;
constexpr uint16_t kColor24 = 0x0011;
constexpr uint16_t kLinColor24 = 0x0012;
constexpr uint16_t kLinColorF = 0x0013;
constexpr uint16_t kPercentInt = 0x0030;
constexpr uint16_t kPercentFloat = 0x0031;

// Gives Otherwise for NaN and infinities, so a bad channel reads as 0 before the clamp.
float Finite(float Value, float Otherwise) { return std::isfinite(Value) ? Value : Otherwise; }

// Colours inside Reader: the first of each kind, a linear one over the other.
bool ReadColors(TByteReader& Reader, std::array<float, 3>& Color) {
  // Each accepted colour overwrites Color, so the last of a kind wins; once a linear colour is
  // stored, plain ones after it are dropped. For plain float (0.2, 0.2, 0.2), then linear bytes
  // (255, 0, 0), then plain float again, Color ends as (1, 0, 0).
  bool found = false;
  bool haveLinear = false;
  ForEachByteChunk(Reader, [&](uint16_t id, TByteReader& data) {
    std::array<float, 3> read{};
    bool linear = false;
    if (id == kColorF || id == kLinColorF) {
      read = data.Vec3();
      // A truncated float colour is skipped and leaves Color as it was.
      if (!data.Ok()) return;
      // Channels are clamped to 0..1, so 1.7 becomes 1 and -0.3 becomes 0.
      for (float& channel : read) channel = std::clamp(Finite(channel, 0.0f), 0.0f, 1.0f);
      linear = id == kLinColorF;
    } else if (id == kColor24 || id == kLinColor24) {
      uint8_t rgb[3];
      if (!data.Take(rgb, 3)) return;
      // Bytes scale to 0..1: 128 becomes about 0.502.
      read = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
      linear = id == kLinColor24;
    } else {
      return;
    }
    if (haveLinear && !linear) return;
    Color = read;
    found = true;
    haveLinear = haveLinear || linear;
  });
  return found;
}

// The map parameters shared with the texture map's own.
void ReadMapChunks(TByteReader& Reader, TExtraMap& Map) {
  // Each parameter chunk overwrites the one before it; a short or non-finite value leaves the
  // field as it was.
  ForEachByteChunk(Reader, [&](uint16_t id, TByteReader& data) {
    auto floatInto = [&data](float& target) {
      const float value = data.F32();
      if (data.Ok() && std::isfinite(value)) target = value;
    };
    switch (id) {
      case kPercentInt: {
        const uint16_t p = data.U16();
        // The 16-bit percentage is kept as the number stored, not scaled, so 50 stays 50.
        if (data.Ok()) Map.Percent = p, Map.HasPercent = true;
        break;
      }
      case kPercentFloat: {
        const float p = data.F32();
        if (data.Ok() && std::isfinite(p)) Map.Percent = p, Map.HasPercent = true;
        break;
      }
      case 0xA300: {
        std::string name = data.Name();
        Map.File = std::move(name);
        break;
      }
      case 0xA351: {
        const uint16_t tiling = data.U16();
        if (data.Ok()) Map.Tiling = tiling;
        break;
      }
      case 0xA354: floatInto(Map.UScale); break;
      case 0xA356: floatInto(Map.VScale); break;
      case 0xA358: floatInto(Map.UOffset); break;
      case 0xA35A: floatInto(Map.VOffset); break;
      case 0xA35C: floatInto(Map.Rotation); break;
      default: break;
    }
  });
}

}  // namespace

std::vector<uint8_t> CaptureChunkData(TChunk& Chunk) {
  // Pieces keep the vector from growing far ahead of bytes that actually arrive, so a chunk
  // claiming a huge length costs memory only for what the file holds: a 150000-byte claim reads
  // 65536, 65536, then 18928.
  constexpr int32_t kPiece = 64 * 1024;
  std::vector<uint8_t> data;
  for (int32_t left = Chunk.BytesAvailable(); left > 0; left = Chunk.BytesAvailable()) {
    const size_t had = data.size();
    const int32_t want = std::min(left, kPiece);
    data.resize(had + static_cast<size_t>(want));
    const int32_t before = Chunk.BytesRead;
    Chunk.ReadBytes(data.data() + had, want);
    // The count actually read comes from BytesRead, and the vector is cut back to it; if the file
    // ends 100000 bytes into a 150000-byte claim, the second piece yields 34464, the loop stops
    // and the result holds 100000 bytes.
    const int32_t got = Chunk.BytesRead - before;
    data.resize(had + static_cast<size_t>(got));
    if (got < want) break;
  }
  Chunk.Skip();
  return data;
}

void RecordMasterScale(TChunk& Chunk, TSceneRecord& Scene) {
  // Only the first float counts; a short or non-finite value leaves MasterScale and its flag
  // untouched.
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  const float scale = reader.F32();
  if (reader.Ok() && std::isfinite(scale)) {
    Scene.MasterScale = scale;
    Scene.HasMasterScale = true;
  }
}

void RecordAmbient(TChunk& Chunk, TSceneRecord& Scene) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  // With no colour chunk inside, Ambient and HasAmbient stay as they were.
  if (ReadColors(reader, Scene.Ambient)) Scene.HasAmbient = true;
}

void RecordBackground(TChunk& Chunk, TSceneRecord& Scene) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  if (ReadColors(reader, Scene.Background)) Scene.HasBackground = true;
}

void RecordUseBackground(TChunk& Chunk, TSceneRecord& Scene) {
  // The chunk's data is not read; its presence alone sets the flag.
  Chunk.Skip();
  Scene.UseBackground = true;
}

void RecordCamera(TChunk& Chunk, const std::string& Name, TSceneRecord& Scene) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  TCameraRecord camera;
  camera.Name = Name;
  camera.Position = reader.Vec3();
  camera.Target = reader.Vec3();
  camera.Roll = reader.F32();
  camera.Lens = reader.F32();
  // The header is position, target, roll and lens; any short or non-finite part drops the camera
  // entirely, so Cameras never holds a half-read one.
  if (!reader.Ok() || !AllFinite(camera.Position) || !AllFinite(camera.Target) || !std::isfinite(camera.Roll) ||
      !std::isfinite(camera.Lens)) {
    return;  // a camera without its whole header is no camera
  }
  // Sub-chunks follow the header; each valid 0x4720 chunk overwrites the ranges before it, and a
  // bad one leaves earlier ranges in place.
  ForEachByteChunk(reader, [&camera](uint16_t id, TByteReader& data) {
    if (id != 0x4720) return;
    const float nearRange = data.F32();
    const float farRange = data.F32();
    if (data.Ok() && std::isfinite(nearRange) && std::isfinite(farRange)) {
      camera.Near = nearRange;
      camera.Far = farRange;
      camera.HasRanges = true;
    }
  });
  Scene.Cameras.push_back(std::move(camera));
}

void RecordLight(TChunk& Chunk, const std::string& Name, TSceneRecord& Scene) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  TLightRecord light;
  light.Name = Name;
  light.Position = reader.Vec3();
  if (!reader.Ok() || !AllFinite(light.Position)) return;
  // The colour walk gets its own copy of the reader so that subs still starts at the first
  // sub-chunk for the second walk; with no colour chunk the light stays white.
  TByteReader subs = reader.Rest();
  TByteReader colors = subs;
  ReadColors(colors, light.Color);
  ForEachByteChunk(subs, [&light](uint16_t id, TByteReader& data) {
    auto floatInto = [&data](float& target) {
      const float value = data.F32();
      if (data.Ok() && std::isfinite(value)) target = value;
    };
    switch (id) {
      case 0x4610: {
        const std::array<float, 3> target = data.Vec3();
        const float hotspot = data.F32();
        const float falloff = data.F32();
        // A short or non-finite spot header leaves the light non-spot, and its nested roll is then
        // not read.
        if (!data.Ok() || !AllFinite(target) || !std::isfinite(hotspot) || !std::isfinite(falloff)) break;
        light.Spot = true;
        light.Target = target;
        light.Hotspot = hotspot;
        light.Falloff = falloff;
        // Nested chunks start after the target, hotspot and falloff; only a finite roll is taken.
        ForEachByteChunk(data, [&light](uint16_t subId, TByteReader& subData) {
          if (subId != 0x4656) return;
          const float roll = subData.F32();
          if (subData.Ok() && std::isfinite(roll)) light.Roll = roll;
        });
        break;
      }
      case 0x4620: light.Off = true; break;
      case 0x4625: light.Attenuation = true; break;
      case 0x4659: floatInto(light.InnerRange); break;
      case 0x465A: floatInto(light.OuterRange); break;
      case 0x465B: floatInto(light.Multiplier); break;
      default: break;
    }
  });
  // A light is kept once its position reads, with or without sub-chunks.
  Scene.Lights.push_back(std::move(light));
}

void RecordExtraMap(TChunk& Chunk, TMaterialExtras& Extras) {
  // The chunk's ID becomes the map's kind, so one record type holds every extra map; each chunk
  // adds a new entry, repeats included.
  const uint16_t kind = Chunk.ID;
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  TExtraMap map;
  map.Kind = kind;
  ReadMapChunks(reader, map);
  Extras.Maps.push_back(std::move(map));
}

void RecordSelfIllum(TChunk& Chunk, TMaterialExtras& Extras) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  ForEachByteChunk(reader, [&Extras](uint16_t id, TByteReader& data) {
    // Once a self-illumination value is set, by this chunk or an earlier one, later percentages
    // are ignored.
    if (Extras.HasSelfIllum) return;
    if (id == kPercentInt) {
      const uint16_t p = data.U16();
      if (data.Ok()) Extras.SelfIllum = p, Extras.HasSelfIllum = true;
    } else if (id == kPercentFloat) {
      const float p = data.F32();
      if (data.Ok() && std::isfinite(p)) Extras.SelfIllum = p, Extras.HasSelfIllum = true;
    }
  });
}

void RecordWire(TChunk& Chunk, TMaterialExtras& Extras) {
  Chunk.Skip();
  Extras.Wire = true;
}

void RecordShading(TChunk& Chunk, TMaterialExtras& Extras) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  // The 16-bit shading value is kept as stored; a short chunk leaves the material's shading as it
  // was.
  const uint16_t shading = reader.U16();
  if (reader.Ok()) Extras.Shading = shading, Extras.HasShading = true;
}
