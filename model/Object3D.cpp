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
  TChunk child = TChunk::ChildOf(Chunk);
  while (Chunk.HasMore()) {
    const int32_t room = Chunk.BytesLeft();
    child.ReadHeader();
    if (!child.HeaderComplete()) {
      Chunk.AddBytes(child.BytesRead);
      break;
    }
    child.LimitTo(room);
    switch (child.ID) {
      case ChunkId::TriangleMesh:
        if (child.Depth < kMaxChunkDepth) {
          ReadChunks(child);
        } else {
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
      default:
        child.Skip();
        break;
    }
    Chunk.AddBytes(child.BytesRead);
  }
}

void T3DObject::ReadVertices(TChunk& Chunk) {
  VertexCount = ReadCount(Chunk);
  ReadRecords(Chunk, Vertices, VertexCount);
  for (int32_t i = 0; i < VertexCount; ++i) {
    // Z-up in the file, Y-up in the view.
    TVec3f& vertex = Vertices[static_cast<size_t>(i)];
    const float fileY = vertex.Y;
    vertex.Y = vertex.Z;
    vertex.Z = -fileY;
    if (i == 0) {
      MaxPoint = vertex;
      MinPoint = vertex;
    }
    MaxPoint.X = std::max(MaxPoint.X, vertex.X);
    MaxPoint.Y = std::max(MaxPoint.Y, vertex.Y);
    MaxPoint.Z = std::max(MaxPoint.Z, vertex.Z);
    MinPoint.X = std::min(MinPoint.X, vertex.X);
    MinPoint.Y = std::min(MinPoint.Y, vertex.Y);
    MinPoint.Z = std::min(MinPoint.Z, vertex.Z);
  }
  VecSub(MaxPoint, MinPoint, Size);
}

void T3DObject::ReadFaces(TChunk& Chunk) {
  constexpr size_t kRecordSize = 8;  // three corner indices and a flag word
  FaceCount = ReadCount(Chunk);
  Faces.resize(static_cast<size_t>(FaceCount));
  // The records in one read, limited to the face list's own Length.
  const int32_t wanted = std::min(FaceCount * static_cast<int32_t>(kRecordSize), Chunk.BytesLeft());
  std::vector<uint8_t> records(static_cast<size_t>(std::max(wanted, 0)));
  const int32_t before = Chunk.BytesRead;
  Chunk.ReadBytes(records.data(), static_cast<int32_t>(records.size()));
  const size_t got = static_cast<size_t>(Chunk.BytesRead - before);
  // A corner the data does not reach keeps its value; one cut in half takes
  // the byte present. The flag word is read and dropped.
  for (size_t f = 0; f * kRecordSize < got; ++f) {
    TFace3& face = Faces[f];
    uint32_t* corners[3] = {&face.A, &face.B, &face.C};
    for (size_t k = 0; k < 3; ++k) {
      const size_t at = f * kRecordSize + 2 * k;
      if (at >= got) break;
      *corners[k] = records[at] | (at + 1 < got ? records[at + 1] << 8 : 0u);
    }
  }
  // The rest of the face list (its sub-chunks) is left for the mesh's loop.
}

void T3DObject::ReadMaterialGroup(TChunk& Chunk) {
  Chunk.ReadName(Material->Name);
  // The first material read so far with exactly this name, letter case
  // included; a name that matches none changes only Material->Name.
  for (int32_t i = 0; i < Chunk.Model->MaterialCount(); ++i) {
    const TMaterial* candidate = Chunk.Model->Materials(i);
    if (candidate->Name == Material->Name) {
      Material->CopyFrom(*candidate);
      break;
    }
  }
  Chunk.Skip();  // the numbers of the faces in the group are not used
}

void T3DObject::ReadTexCoords(TChunk& Chunk) {
  TexCoordCount = ReadCount(Chunk);
  ReadRecords(Chunk, TexCoords, TexCoordCount);
}
