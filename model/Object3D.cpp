// Mesh object construction, destruction and the readers of its chunks.
#include "Object3D.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <type_traits>

#include "Chunk.h"
#include "ChunkIds.h"
#include "Model.h"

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
  const GLuint texture = Material->TextureId;
  glDeleteTextures(1, &texture);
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
      default:
        child.TellPassedOver(TChunkPass::NotRead);
        child.Skip();
        break;
    }
  });
}

void T3DObject::ReadVertices(TChunk& Chunk) {
  VertexCount = ReadListCount(Chunk, sizeof(TVec3f), TChunkFact::Vertices);
  ReadRecords(Chunk, Vertices, VertexCount);
  // The box grows in locals: written through the object's members, every
  // store to a vertex would make the compiler reload them.
  TVec3f maxPoint = MaxPoint;
  TVec3f minPoint = MinPoint;
  TVec3f* vertices = Vertices.data();
  for (int32_t i = 0; i < VertexCount; ++i) {
    // Z-up in the file, Y-up in the view.
    TVec3f& vertex = vertices[i];
    const float fileY = vertex.Y;
    vertex.Y = vertex.Z;
    vertex.Z = -fileY;
    if (i == 0) {
      maxPoint = vertex;
      minPoint = vertex;
    }
    maxPoint.X = std::max(maxPoint.X, vertex.X);
    maxPoint.Y = std::max(maxPoint.Y, vertex.Y);
    maxPoint.Z = std::max(maxPoint.Z, vertex.Z);
    minPoint.X = std::min(minPoint.X, vertex.X);
    minPoint.Y = std::min(minPoint.Y, vertex.Y);
    minPoint.Z = std::min(minPoint.Z, vertex.Z);
  }
  MaxPoint = maxPoint;
  MinPoint = minPoint;
  VecSub(MaxPoint, MinPoint, Size);
}

void T3DObject::ReadFaces(TChunk& Chunk) {
  // A new face list starts the records of its groups afresh.
  MaterialGroups.clear();
  SmoothingGroups.clear();
  HasSmoothing = false;
  constexpr size_t kRecordSize = 8;  // three corner indices and a flag word
  // The records pass through a small buffer a block at a time, so reading a
  // face list needs no second array of its size.
  constexpr int32_t kBlockBytes = 4096 * kRecordSize;
  FaceCount = ReadListCount(Chunk, kRecordSize, TChunkFact::Faces);
  Faces.resize(static_cast<size_t>(FaceCount));
  // Limited to the face list's own Length.
  int32_t left = std::min(FaceCount * static_cast<int32_t>(kRecordSize), Chunk.BytesLeft());
  uint8_t block[kBlockBytes];
  TFace3* face = Faces.data();
  while (left > 0) {
    const int32_t wanted = std::min(left, kBlockBytes);
    const int32_t before = Chunk.BytesRead;
    Chunk.ReadBytes(block, wanted);
    const size_t got = static_cast<size_t>(Chunk.BytesRead - before);
    const size_t whole = got / kRecordSize;
    for (size_t r = 0; r < whole; ++r, ++face) {
      const uint8_t* record = block + r * kRecordSize;
      face->A = record[0] | record[1] << 8;
      face->B = record[2] | record[3] << 8;
      face->C = record[4] | record[5] << 8;
      // The flag word is read and dropped.
    }
    // The data ends inside a record: a corner it does not reach keeps its
    // value; one cut in half takes the byte present.
    const size_t rest = got - whole * kRecordSize;
    if (rest > 0) {
      const uint8_t* record = block + whole * kRecordSize;
      uint32_t* corners[3] = {&face->A, &face->B, &face->C};
      for (size_t k = 0; k < 3 && 2 * k < rest; ++k) {
        *corners[k] = record[2 * k] | (2 * k + 1 < rest ? record[2 * k + 1] << 8 : 0u);
      }
    }
    if (static_cast<int32_t>(got) < wanted) break;  // the file ended
    left -= wanted;
  }
  // The rest of the face list (its sub-chunks) is left for the mesh's loop.
}

void T3DObject::ReadMaterialGroup(TChunk& Chunk) {
  Chunk.ReadName(Material->Name);
  Chunk.Tell(TChunkFact::Name(TChunkFact::GroupMaterial, Material->Name));
  // The first material read so far with exactly this name, letter case
  // included; a name that matches none changes only Material->Name.
  for (int32_t i = 0; i < Chunk.Model->MaterialCount(); ++i) {
    const TMaterial* candidate = Chunk.Model->Materials(i);
    if (candidate->Name == Material->Name) {
      Material->CopyFrom(*candidate);
      break;
    }
  }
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
