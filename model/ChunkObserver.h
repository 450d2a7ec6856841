// What the loader's chunk walk can tell whoever watches one load: every chunk
// it enters, what a chunk's own data said, and why it passed a chunk over.
// Nobody watches the viewer's loads: the walk then only tests a null pointer
// at each of these points. A watcher is given to one model for one load
// (T3DModel::ChunkObserver) and reaches every reader of that load through
// TChunk::Observer; nothing here is shared between loads.
#pragma once

#include <cstdint>
#include <string_view>

class TChunk;

// What a chunk's data said, as the loader read it.
struct TChunkFact {
  enum TKind : uint8_t {
    Version,        // the file's version (Value)
    ObjectName,     // an object's name (Text), the bytes the loader kept
    Text,           // a material name or a map file name (Text): every data byte but the last
    GroupMaterial,  // the material a face group names (Text)
    Vertices,       // list counts: Value as stored, Present the records the data holds
    Faces,
    TexCoords,
    Colour,         // the nested chunk of a colour or a percentage: Bytes, the first
    Percentage,     // data bytes the loader read (ByteCount of them)
  };
  TKind Kind = Version;
  std::string_view Words;
  int64_t Value = 0;
  int64_t Present = 0;
  const uint8_t* Bytes = nullptr;
  int32_t ByteCount = 0;

  static TChunkFact Number(TKind Kind, int64_t Value, int64_t Present = 0) {
    TChunkFact fact;
    fact.Kind = Kind;
    fact.Value = Value;
    fact.Present = Present;
    return fact;
  }
  static TChunkFact Name(TKind Kind, std::string_view Words) {
    TChunkFact fact;
    fact.Kind = Kind;
    fact.Words = Words;
    return fact;
  }
  static TChunkFact Data(TKind Kind, const void* Bytes, int32_t ByteCount) {
    TChunkFact fact;
    fact.Kind = Kind;
    fact.Bytes = static_cast<const uint8_t*>(Bytes);
    fact.ByteCount = ByteCount;
    return fact;
  }
};

// Why the walk read nothing of a chunk for the model's own fields (it may
// still be recorded beside them).
enum class TChunkPass : uint8_t {
  NotRead,      // the handler it came to has no use for its ID
  EditorFirst,  // the editor's first sub-chunk, consumed whatever it is
  TooDeep,      // nested deeper than kMaxChunkDepth
};

class TChunkObserver {
 public:
  virtual ~TChunkObserver() = default;
  // Chunk has just read its header at Offset in the file: its ID, the Length
  // it stores (StoredLength) and the one the walk reads it with (Length, at
  // least 6 and cut at the parent's end). Room: the bytes its parent had left
  // before the header, -1 for the main chunk. Also told for a header the
  // file ends inside (Chunk.HeaderComplete() false), which ends its loop.
  virtual void Entered(const TChunk& Chunk, int64_t Offset, int32_t Room) = 0;
  // Told after Entered for the same chunk, once its data is read.
  virtual void Said(const TChunk& Chunk, const TChunkFact& Fact) = 0;
  virtual void PassedOver(const TChunk& Chunk, TChunkPass Why) = 0;
};
