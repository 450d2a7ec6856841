// Recording the keyframer: its header, frame range, current frame and every
// node with its header, id, instance name, pivot, box and tracks.
#include <cmath>

#include "ByteChunks.h"
#include "Chunk.h"
#include "SceneRead.h"

namespace {

// How many floats a key of each track holds after its spline parameters.
int ValuesOf(uint16_t TrackId) {
  switch (TrackId) {
    case 0xB020:  // position
    case 0xB022:  // scale
    case 0xB025:  // colour
      return 3;
    case 0xB021:  // rotation: angle, axis
      return 4;
    case 0xB023:  // field of view
    case 0xB024:  // roll
    case 0xB027:  // hotspot
    case 0xB028:  // falloff
      return 1;
    default:  // hide: the key alone
      return 0;
  }
}

// A track: flags, eight bytes no reader uses, the key count, then the keys.
// Keys stop at the count or where the data does; a key with a value or a
// parameter that is not finite is dropped, so no later sum meets one.
void ReadTrack(uint16_t TrackId, TByteReader& Data, TTrack& Track) {
  Track.Flags = Data.U16();
  Data.U32();
  Data.U32();
  const uint32_t count = Data.U32();
  const int values = ValuesOf(TrackId);
  Track.Keys.clear();
  for (uint32_t i = 0; i < count && Data.Ok() && Data.Left() >= 6; ++i) {
    TTrackKey key;
    key.Frame = static_cast<int32_t>(Data.U32());
    key.Flags = Data.U16();
    float* parameters[5] = {&key.Tension, &key.Continuity, &key.Bias, &key.EaseTo, &key.EaseFrom};
    bool finite = true;
    for (int bit = 0; bit < 5; ++bit) {
      if ((key.Flags & (1u << bit)) == 0) continue;
      *parameters[bit] = Data.F32();
      finite = finite && std::isfinite(*parameters[bit]);
    }
    for (int v = 0; v < values; ++v) {
      key.Value[static_cast<size_t>(v)] = Data.F32();
      finite = finite && std::isfinite(key.Value[static_cast<size_t>(v)]);
    }
    if (!Data.Ok()) break;
    if (finite) Track.Keys.push_back(key);
  }
}

void ReadNode(TNodeKind Kind, uint16_t Place, TByteReader& Data, TNodeRecord& Node) {
  Node.Kind = Kind;
  Node.Id = Place;
  ForEachByteChunk(Data, [&Node](uint16_t id, TByteReader& data) {
    switch (id) {
      case 0xB030: {
        const uint16_t nodeId = data.U16();
        if (data.Ok()) Node.Id = nodeId, Node.HasId = true;
        break;
      }
      case 0xB010:
        Node.Name = data.Name();
        Node.Flags1 = data.U16();
        Node.Flags2 = data.U16();
        Node.Parent = data.U16();
        if (!data.Ok()) Node.Parent = 0xFFFF;
        break;
      case 0xB011:
        Node.Instance = data.Name();
        break;
      case 0xB013: {
        const std::array<float, 3> pivot = data.Vec3();
        if (data.Ok() && AllFinite(pivot)) Node.Pivot = pivot;
        break;
      }
      case 0xB014: {
        const std::array<float, 3> low = data.Vec3();
        const std::array<float, 3> high = data.Vec3();
        if (data.Ok() && AllFinite(low) && AllFinite(high)) {
          Node.BoxMin = low;
          Node.BoxMax = high;
          Node.HasBox = true;
        }
        break;
      }
      case 0xB020: ReadTrack(id, data, Node.Position); break;
      case 0xB021: ReadTrack(id, data, Node.Rotation); break;
      case 0xB022: ReadTrack(id, data, Node.Scale); break;
      case 0xB023: ReadTrack(id, data, Node.Fov); break;
      case 0xB024: ReadTrack(id, data, Node.Roll); break;
      case 0xB025: ReadTrack(id, data, Node.Color); break;
      case 0xB027: ReadTrack(id, data, Node.Hotspot); break;
      case 0xB028: ReadTrack(id, data, Node.Falloff); break;
      case 0xB029: ReadTrack(id, data, Node.Hide); break;
      default: break;
    }
  });
}

}  // namespace

void RecordKeyframer(TChunk& Chunk, TKeyframerRecord& Keyframer) {
  const std::vector<uint8_t> bytes = CaptureChunkData(Chunk);
  TByteReader reader(bytes.data(), bytes.size());
  Keyframer.Present = true;
  ForEachByteChunk(reader, [&Keyframer](uint16_t id, TByteReader& data) {
    switch (id) {
      case 0xB00A: {
        data.U16();  // revision
        std::string name = data.Name();
        const uint32_t length = data.U32();
        Keyframer.Name = std::move(name);
        if (data.Ok()) Keyframer.Length = length;
        break;
      }
      case 0xB008: {
        const uint32_t first = data.U32();
        const uint32_t last = data.U32();
        if (data.Ok()) {
          Keyframer.First = static_cast<int32_t>(first);
          Keyframer.Last = static_cast<int32_t>(last);
          Keyframer.HasRange = true;
        }
        break;
      }
      case 0xB009: {
        const uint32_t current = data.U32();
        if (data.Ok()) Keyframer.Current = static_cast<int32_t>(current), Keyframer.HasCurrent = true;
        break;
      }
      case 0xB001:
      case 0xB002:
      case 0xB003:
      case 0xB004:
      case 0xB005:
      case 0xB006:
      case 0xB007: {
        // Without an id chunk a node is known by its place in the list.
        const auto place = static_cast<uint16_t>(Keyframer.Nodes.size());
        ReadNode(static_cast<TNodeKind>(id), place, data, Keyframer.Nodes.emplace_back());
        break;
      }
      default:
        break;
    }
  });
}
