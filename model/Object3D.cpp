// Mesh object construction, destruction and the readers of its chunks.
#include "Object3D.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "Chunk.h"
#include "ChunkIds.h"
#include "Lanes.h"
#include "Model.h"
#include "RecordIterator.h"
#include "SceneRead.h"
#include "TextureHost.h"

// Vertex and texture-coordinate records are read straight into the arrays'
// storage: their layout is the file's, which is little-endian like this
// machine. A big-endian port has to decode them field by field instead.
static_assert(std::endian::native == std::endian::little, "records are read straight from little-endian files");
static_assert(sizeof(TVec3f) == 12 && std::is_trivially_copyable_v<TVec3f>);
static_assert(sizeof(TTexCoord2f) == 8 && std::is_trivially_copyable_v<TTexCoord2f>);

namespace {

// The 16-bit count that starts vertex, face and texture-coordinate lists,
// read inside the sub-chunk only. A count cut short takes the bytes present.
int32_t ReadCount(TChunk& Chunk) {
  uint8_t bytes[2] = {0, 0};
  Chunk.ReadBytes(bytes, std::min(Chunk.BytesLeft(), 2));
  return bytes[0] | bytes[1] << 8;
}

// A count is believed only as far as the bytes behind it go: a damaged file
// must not make the loader allocate for records it cannot hold. A record the
// data reaches in part still counts.
int32_t RecordsPresent(const TChunk& Chunk, int32_t Count, int32_t RecordSize) {
  const int64_t present = (static_cast<int64_t>(Chunk.BytesAvailable()) + RecordSize - 1) / RecordSize;
  return static_cast<int32_t>(std::min<int64_t>(Count, present));
}

// A list's count as stored, believed as far as the data goes; an observer
// hears both.
int32_t ReadListCount(TChunk& Chunk, int32_t RecordSize, TChunkFact::TKind Kind) {
  const int32_t stored = ReadCount(Chunk);
  const int32_t present = RecordsPresent(Chunk, stored, RecordSize);
  Chunk.Tell(TChunkFact::Number(Kind, stored, present));
  return present;
}

// Resizes Records to Count entries (new ones zero) and stores the rest of the
// sub-chunk in them, at most Count records; entries the data does not reach
// keep their value, and data beyond the last record is read past.
template <typename TRecord>
void ReadRecords(TChunk& Chunk, std::vector<TRecord>& Records, int32_t Count) {
  Records.resize(static_cast<size_t>(Count));
  const int32_t bytes = std::min(Count * static_cast<int32_t>(sizeof(TRecord)), Chunk.BytesLeft());
  Chunk.ReadBytes(Records.data(), bytes);
  Chunk.Skip();
}


// Files are read a block at a time into a buffer of this size, large enough
// that the file reads the data straight into it, past its own small buffer.
constexpr size_t kBlockBytes = 192 * 1024;
constexpr size_t kFaceRecordSize = 8;  // three corner indices and a flag word

struct TBox {
  TVec3f Min, Max;
};

// Turns Count vertex records as the file stores them (Z up) into the viewer's
// vertices (X, Z, -Y) at Turned, and grows Box by them. With First the box
// starts at the first of them. Each component of the box is what
// std::max(box, vertex) and std::min(box, vertex), vertex by vertex, make of
// it (a not-a-number vertex component is passed over; a box component that
// is one stays so), worked out on the three components at once. Reads the
// four bytes after the records and writes twelve after the vertices: each
// vertex is stored as four floats, the fourth overwritten by the next one.
V3DS_VECTOR_WIDTHS
void TurnAndBoundRecords(const uint8_t* __restrict Records, size_t Count, bool First, TVec3f* __restrict Turned,
                         TBox& Box) {
  TFloat4 low = {Box.Min.X, Box.Min.Y, Box.Min.Z, 0.0f};
  TFloat4 high = {Box.Max.X, Box.Max.Y, Box.Max.Z, 0.0f};
  const TInt4 flipZ = {0, 0, static_cast<int>(0x80000000u), 0};
  for (size_t i = 0; i < Count; ++i) {
    const TFloat4 file = LoadFloat4(Records + i * sizeof(TVec3f));  // X, Y, Z and the next record's X
    const TFloat4 view = reinterpret_cast<TFloat4>(
        reinterpret_cast<TInt4>(__builtin_shufflevector(file, file, 0, 2, 1, 3)) ^ flipZ);
    StoreFloat4(Turned + i, view);
    if (i == 0 && First) {
      low = high = view;
    } else {
      high = SelectFloat4(view > high, view, high);
      low = SelectFloat4(view < low, view, low);
    }
  }
  Box.Min = {low[0], low[1], low[2]};
  Box.Max = {high[0], high[1], high[2]};
}

// Turns vertices read earlier in place and grows Box by them, starting it at
// the first of them.
void TurnAndBound(TVec3f* Vertices, size_t Count, TBox& Box) {
  for (size_t i = 0; i < Count; ++i) {
    // Z-up in the file, Y-up in the view.
    TVec3f& vertex = Vertices[i];
    const float fileY = vertex.Y;
    vertex.Y = vertex.Z;
    vertex.Z = -fileY;
    if (i == 0) {
      Box.Max = vertex;
      Box.Min = vertex;
    }
    Box.Max.X = std::max(Box.Max.X, vertex.X);
    Box.Max.Y = std::max(Box.Max.Y, vertex.Y);
    Box.Max.Z = std::max(Box.Max.Z, vertex.Z);
    Box.Min.X = std::min(Box.Min.X, vertex.X);
    Box.Min.Y = std::min(Box.Min.Y, vertex.Y);
    Box.Min.Z = std::min(Box.Min.Z, vertex.Z);
  }
}

// Reads Count vertex records (the rest of the sub-chunk, at most Count
// records; records the data does not reach are zero) into the empty
// Vertices: a block at a time, bounded and then turned as it is appended,
// while the block is in the cache.
void ReadTurnedVertices(TChunk& Chunk, int32_t Count, std::vector<TVec3f>& Vertices, TBox& Box) {
  constexpr size_t kRecords = kBlockBytes / sizeof(TVec3f);
  const size_t total = static_cast<size_t>(std::max(Count, 0));
  int32_t left = std::min(Count * static_cast<int32_t>(sizeof(TVec3f)), Chunk.BytesLeft());
  // The records of a block, and four bytes more that turning reads; the
  // turned vertices, and one more that turning writes into.
  std::vector<uint8_t> block(std::min(total, kRecords) * sizeof(TVec3f) + sizeof(float));
  std::vector<TVec3f> turned(std::min(total, kRecords) + 1);
  Vertices.reserve(total);
  bool ended = false;
  for (size_t done = 0; done < total;) {
    const size_t count = std::min(total - done, kRecords);
    const int32_t wanted = ended ? 0 : std::min(static_cast<int32_t>(count * sizeof(TVec3f)), left);
    int32_t got = 0;
    if (wanted > 0) {
      const int32_t before = Chunk.BytesRead;
      Chunk.ReadBytes(block.data(), wanted);
      got = Chunk.BytesRead - before;
      left -= got;
      ended = got < wanted;
    }
    std::memset(block.data() + got, 0, count * sizeof(TVec3f) - static_cast<size_t>(got));
    TurnAndBoundRecords(block.data(), count, done == 0, turned.data(), Box);
    Vertices.insert(Vertices.end(), turned.data(), turned.data() + count);
    done += count;
  }
  Chunk.Skip();
}

// A face record: three 16-bit corner indices and a flag word, dropped.
struct TFaceRecord {
  TFace3 operator()(const uint8_t* Record) const {
    uint16_t corner[3];
    std::memcpy(corner, Record, sizeof corner);
    return {corner[0], corner[1], corner[2]};
  }
};
using TFaceRecords = TRecordIterator<TFace3, kFaceRecordSize, TFaceRecord>;

// Appends Count face records, at most Bytes of them, to the empty Faces a
// block at a time. Where the data ends inside a record, a corner it does not
// reach is zero and one cut in half takes the byte present; faces past the
// data are zero.
void AppendFaces(TChunk& Chunk, size_t Count, int32_t Bytes, std::vector<TFace3>& Faces) {
  constexpr size_t kRecords = kBlockBytes / kFaceRecordSize;
  std::vector<uint8_t> records(std::min(Count, kRecords) * kFaceRecordSize);
  Faces.reserve(Count);
  int32_t left = std::max(Bytes, 0);
  bool ended = false;
  for (size_t done = 0; done < Count;) {
    const size_t count = std::min(Count - done, kRecords);
    const int32_t wanted = ended ? 0 : std::min(static_cast<int32_t>(count * kFaceRecordSize), left);
    int32_t got = 0;
    if (wanted > 0) {
      const int32_t before = Chunk.BytesRead;
      Chunk.ReadBytes(records.data(), wanted);
      got = Chunk.BytesRead - before;
      left -= got;
      ended = got < wanted;
    }
    std::memset(records.data() + got, 0, count * kFaceRecordSize - static_cast<size_t>(got));
    Faces.insert(Faces.end(), TFaceRecords(records.data()), TFaceRecords(records.data() + count * kFaceRecordSize));
    done += count;
  }
}

// Reads a face list over the faces of an earlier one, as far as its data
// goes: faces and corners it does not reach keep their value; a corner cut
// in half takes the byte present.
void OverwriteFaces(TChunk& Chunk, int32_t Bytes, std::vector<TFace3>& Faces) {
  // The records pass through a small buffer a block at a time, so reading a
  // face list needs no second array of its size.
  constexpr int32_t kSmallBlock = 4096 * kFaceRecordSize;
  int32_t left = Bytes;
  uint8_t block[kSmallBlock];
  TFace3* face = Faces.data();
  while (left > 0) {
    const int32_t wanted = std::min(left, kSmallBlock);
    const int32_t before = Chunk.BytesRead;
    Chunk.ReadBytes(block, wanted);
    const size_t got = static_cast<size_t>(Chunk.BytesRead - before);
    const size_t whole = got / kFaceRecordSize;
    for (size_t r = 0; r < whole; ++r, ++face) {
      const uint8_t* record = block + r * kFaceRecordSize;
      face->A = record[0] | record[1] << 8;
      face->B = record[2] | record[3] << 8;
      face->C = record[4] | record[5] << 8;
      // The flag word is read and dropped.
    }
    // The data ends inside a record: a corner it does not reach keeps its
    // value; one cut in half takes the byte present.
    const size_t rest = got - whole * kFaceRecordSize;
    if (rest > 0) {
      const uint8_t* record = block + whole * kFaceRecordSize;
      uint32_t* corners[3] = {&face->A, &face->B, &face->C};
      for (size_t k = 0; k < 3 && 2 * k < rest; ++k) {
        *corners[k] = record[2 * k] | (2 * k + 1 < rest ? record[2 * k + 1] << 8 : 0u);
      }
    }
    if (static_cast<int32_t>(got) < wanted) break;  // the file ended
    left -= wanted;
  }
}

}  // namespace

T3DObject::T3DObject() {
  SetRenderMode(rmTriangles);
  Material = std::make_unique<TMaterial>();
  Transforms = std::make_unique<TTransformList>();
  Visible = true;
}

T3DObject::~T3DObject() {
  Vertices = {};
  Normals = {};
  TexCoords = {};
  Faces = {};
  HostDeleteTexture(Material->TextureId);
  Material.reset();
  Transforms.reset();
}

void T3DObject::SetRenderMode(uint8_t Mode) {
  RenderMode = Mode;
  switch (Mode) {
    case rmTriangles: PrimitiveMode = GL_TRIANGLES; break;
    case rmLines: PrimitiveMode = GL_LINES; break;
    case rmPoints: PrimitiveMode = GL_POINTS; break;
    default: break;
  }
}

void T3DObject::ReadChunks(TChunk& Chunk) {
  ForEachSubChunk(Chunk, [this](TChunk& child) {
    switch (child.ID) {
      case ChunkId::TriangleMesh:
        if (child.Depth < kMaxChunkDepth) {
          ReadChunks(child);
        } else {
          child.TellPassedOver(TChunkPass::TooDeep);
          child.Skip();
        }
        break;
      case ChunkId::VertexList:
        ReadVertices(child);
        break;
      // ReadFaces leaves the face list's own sub-chunks (material and
      // smoothing groups) to this loop, which meets them as if they were the
      // mesh's: a material group reaches ReadMaterialGroup from here.
      case ChunkId::FaceList:
        ReadFaces(child);
        break;
      case ChunkId::FaceMaterialGroup:
        ReadMaterialGroup(child);
        break;
      case ChunkId::TexCoords:
        ReadTexCoords(child);
        break;
      // Like the material groups, the smoothing groups are a sub-chunk of
      // the face list that this loop meets.
      case ChunkId::SmoothingGroups:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadSmoothingGroups(child);
        break;
      case ChunkId::LocalAxes:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        ReadLocalAxes(child);
        break;
      case ChunkId::Camera:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordCamera(child, Name, child.Model->RecordedScene());
        break;
      case ChunkId::Light:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordLight(child, Name, child.Model->RecordedScene());
        break;
      default:
        child.TellPassedOver(TChunkPass::NotRead);
        child.Skip();
        break;
    }
  });
}

void T3DObject::ReadVertices(TChunk& Chunk) {
  VertexCount = ReadListCount(Chunk, sizeof(TVec3f), TChunkFact::Vertices);
  // The box grows in locals: written through the object's members, every
  // store to a vertex would make the compiler reload them.
  TBox box{MinPoint, MaxPoint};
  if (Vertices.empty()) {
    ReadTurnedVertices(Chunk, VertexCount, Vertices, box);
  } else {
    // A second vertex list: entries its data does not reach keep their value
    // and are turned again, as the first reading left them. The box starts
    // afresh at its first vertex, as it does for every list.
    ReadRecords(Chunk, Vertices, VertexCount);
    TurnAndBound(Vertices.data(), static_cast<size_t>(VertexCount), box);
  }
  MinPoint = box.Min;
  MaxPoint = box.Max;
  VecSub(MaxPoint, MinPoint, Size);
}

void T3DObject::ReadFaces(TChunk& Chunk) {
  // A new face list starts the records of its groups afresh.
  MaterialGroups.clear();
  SmoothingGroups.clear();
  HasSmoothing = false;
  FaceCount = ReadListCount(Chunk, kFaceRecordSize, TChunkFact::Faces);
  // Limited to the face list's own Length.
  const int32_t bytes = std::min(FaceCount * static_cast<int32_t>(kFaceRecordSize), Chunk.BytesLeft());
  if (Faces.empty()) {
    AppendFaces(Chunk, static_cast<size_t>(FaceCount), bytes, Faces);
  } else {
    Faces.resize(static_cast<size_t>(FaceCount));
    OverwriteFaces(Chunk, bytes, Faces);
  }
  // The rest of the face list (its sub-chunks) is left for the mesh's loop.
}

void T3DObject::ReadMaterialGroup(TChunk& Chunk) {
  Chunk.ReadName(Material->Name);
  Chunk.Tell(TChunkFact::Name(TChunkFact::GroupMaterial, Material->Name));
  // The first material read so far with exactly this name, letter case
  // included; a name that matches none changes only Material->Name.
  if (const TMaterial* found = Chunk.Model->FindMaterial(Material->Name)) Material->CopyFrom(*found);
  // The material keeps only the name; the record keeps the group's faces.
  TMaterialGroup& group = MaterialGroups.emplace_back();
  group.Name = Material->Name;
  const int32_t count = RecordsPresent(Chunk, ReadCount(Chunk), 2);
  group.Faces.resize(static_cast<size_t>(count));
  const int32_t before = Chunk.BytesRead;
  Chunk.ReadBytes(group.Faces.data(), std::min(count * 2, Chunk.BytesLeft()));
  group.Faces.resize(static_cast<size_t>(Chunk.BytesRead - before) / 2);  // whole numbers only
  Chunk.Skip();
}

void T3DObject::ReadSmoothingGroups(TChunk& Chunk) {
  // One 32-bit word of group bits per face, as many as the data holds.
  HasSmoothing = true;
  const int32_t count = Chunk.BytesAvailable() / 4;
  SmoothingGroups.resize(static_cast<size_t>(count));
  const int32_t before = Chunk.BytesRead;
  Chunk.ReadBytes(SmoothingGroups.data(), count * 4);
  SmoothingGroups.resize(static_cast<size_t>(Chunk.BytesRead - before) / 4);
  Chunk.Skip();
}

void T3DObject::ReadLocalAxes(TChunk& Chunk) {
  // Four vectors of three floats: the X, Y and Z axes and the origin.
  float axes[12];
  const int32_t before = Chunk.BytesRead;
  Chunk.ReadBytes(axes, std::min<int32_t>(sizeof axes, Chunk.BytesLeft()));
  if (Chunk.BytesRead - before == static_cast<int32_t>(sizeof axes)) {
    HasLocalAxes = true;
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 3; ++row) LocalAxes[static_cast<size_t>(column * 4 + row)] = axes[column * 3 + row];
      LocalAxes[static_cast<size_t>(column * 4 + 3)] = column == 3 ? 1.0f : 0.0f;
    }
  }
  Chunk.Skip();
}

void T3DObject::ReadTexCoords(TChunk& Chunk) {
  TexCoordCount = ReadListCount(Chunk, sizeof(TTexCoord2f), TChunkFact::TexCoords);
  ReadRecords(Chunk, TexCoords, TexCoordCount);
}
