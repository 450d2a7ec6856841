// The chunk reader and the walk over the main and editor chunks.
#include "Chunk.h"

#include <algorithm>
#include <climits>

#include "ChunkIds.h"
#include "FileAccess.h"
#include "Material.h"
#include "MessageBox.h"
#include "Model.h"
#include "Object3D.h"
#include "SceneRead.h"

namespace {

// Counts never wrap, whatever a damaged file claims.
int32_t SaturatingAdd(int32_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(A) + B, INT32_MIN, INT32_MAX));
}

uint32_t LittleEndian32(const uint8_t* Bytes) {
  return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
         static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// Version chunk: a warning for versions this loader was not written for.
// Fewer than 4 data bytes give the value of the bytes present.
void ReadVersion(TChunk& Chunk) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  Chunk.ReadBytes(bytes, std::min(Chunk.BytesLeft(), 4));
  Chunk.Skip();
  Chunk.Model->RecordVersion(LittleEndian32(bytes));
  Chunk.Tell(TChunkFact::Number(TChunkFact::Version, LittleEndian32(bytes)));
  if (LittleEndian32(bytes) > 3) ShowMessageBox("Unsupported file version.", "Warning");
}

// The editor chunk's first sub-chunk (the mesh version in 3D Studio's files)
// is consumed whatever its ID, except in an authored load (T3DModel::
// AuthoredLoad): there the walk dispatches it like any other sub-chunk, so a
// material or object standing first is loaded and the mesh version is
// skipped as an unknown ID.
void SkipFirstSubChunk(TChunk& Editor) {
  // An editor chunk without data has no first sub-chunk: reading one would
  // take the header of the editor's next sibling.
  if (Editor.BytesLeft() <= 0) return;
  TChunk first = TChunk::ChildOf(Editor);
  const int32_t room = Editor.BytesLeft();
  first.ReadHeader();
  if (first.HeaderComplete()) {
    first.LimitTo(room);
    first.TellEntered(room);
    first.TellPassedOver(TChunkPass::EditorFirst);
    uint8_t scratch[4];
    first.ReadBytes(scratch, std::min(first.BytesLeft(), 4));
    first.Skip();
  } else {
    first.TellEntered(room);
  }
  Editor.AddBytes(first.BytesRead);
}

}  // namespace

TChunk::TChunk(T3DModel* AModel) : Model(AModel), FileHandle(&AModel->FileHandle) {}

TChunk TChunk::ChildOf(const TChunk& Parent) {
  TChunk child(Parent.Model);
  child.FileHandle = Parent.FileHandle;
  child.Depth = Parent.Depth + 1;
  child.Observer = Parent.Observer;
  return child;
}

int32_t TChunk::ReadHeader() {
  uint8_t id[2] = {0, 0};
  uint8_t length[4] = {0, 0, 0, 0};
  const int64_t gotId = FileHandle->Read(id, 2);
  const int64_t gotLength = gotId == 2 ? FileHandle->Read(length, 4) : 0;
  BytesRead = static_cast<int32_t>(gotId + gotLength);
  HeaderOk = BytesRead == 6;
  ID = gotId == 2 ? static_cast<uint16_t>(id[0] | id[1] << 8) : 0;
  StoredLength = LittleEndian32(length);
  Length = static_cast<int32_t>(StoredLength);
  if (!HeaderOk) {
    Length = BytesRead;  // nothing more can be read of it
  } else if (Length < 6) {
    Length = 6;  // a chunk of header only: the walk still moves forward
  }
  return BytesRead;
}

void TChunk::LimitTo(int32_t Room) {
  if (Length > Room) Length = std::max(Room, BytesRead);
}

void TChunk::NotifyEntered(int32_t Room) const {
  // The header is the last thing read: it starts BytesRead bytes back.
  Observer->Entered(*this, FileHandle->Position() - BytesRead, Room);
}

void TChunk::ReadBytes(void* Destination, int32_t Count) {
  if (Count <= 0) return;
  BytesRead = SaturatingAdd(BytesRead, FileHandle->Read(Destination, Count));
}

void TChunk::ReadRest(void* Destination) { ReadBytes(Destination, BytesLeft()); }

void TChunk::ReadName(std::string& Name) {
  char kept[256];
  int32_t keptCount = 0;
  // A name ends at its NUL, and at the latest where its chunk ends: a chunk
  // whose Length is too small to hold its name must not swallow the next one.
  while (BytesRead < Length) {
    char byte = 0;
    if (FileHandle->Read(&byte, 1) != 1) break;
    BytesRead = SaturatingAdd(BytesRead, 1);
    if (byte == '\0') break;
    if (keptCount < 255) kept[keptCount++] = byte;
  }
  Name.assign(kept, static_cast<size_t>(keptCount));
}

void TChunk::Skip() {
  const int32_t n = BytesLeft();
  if (n <= 0) return;
  FileHandle->Skip(n);
  BytesRead = SaturatingAdd(BytesRead, n);
}

void TChunk::AddBytes(int32_t Count) { BytesRead = SaturatingAdd(BytesRead, Count); }

int32_t TChunk::BytesLeft() const { return SaturatingAdd(Length, -static_cast<int64_t>(BytesRead)); }

int32_t TChunk::BytesAvailable() const {
  const int64_t size = FileHandle != nullptr ? FileHandle->Size() : 0;
  const int64_t inFile = size < 0 ? INT32_MAX : std::max<int64_t>(size - FileHandle->Position(), 0);
  return static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(BytesLeft(), inFile), 0, INT32_MAX));
}

bool TChunk::HasMore() const { return BytesRead < Length && FileHandle != nullptr && !FileHandle->ShortRead(); }

void TChunk::ReadSubChunks(TChunk& Parent) {
  ForEachSubChunk(Parent, [this](TChunk& child) {
    switch (child.ID) {
      case ChunkId::Version:
        ReadVersion(child);
        break;
      case ChunkId::Editor:
        if (child.Depth >= kMaxChunkDepth) child.TellPassedOver(TChunkPass::TooDeep);
        if (!Model->AuthoredLoad) SkipFirstSubChunk(child);
        if (child.Depth < kMaxChunkDepth) ReadSubChunks(child);
        child.Skip();
        break;
      case ChunkId::NamedObject: {
        T3DObject* object = Model->AddObject();
        child.ReadName(object->Name);
        child.Tell(TChunkFact::Name(TChunkFact::ObjectName, object->Name));
        object->ReadChunks(child);
        break;
      }
      case ChunkId::Material:
        Model->AddMaterial()->ReadChunks(child);
        break;
      // Recorded beside the model; each moves past its chunk as Skip does.
      case ChunkId::Keyframer:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordKeyframer(child, Model->RecordedScene().Keyframer);
        break;
      case ChunkId::MasterScale:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordMasterScale(child, Model->RecordedScene());
        break;
      case ChunkId::AmbientLight:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordAmbient(child, Model->RecordedScene());
        break;
      case ChunkId::Background:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordBackground(child, Model->RecordedScene());
        break;
      case ChunkId::UseBackground:
        child.TellPassedOver(TChunkPass::NotRead);  // recorded only
        RecordUseBackground(child, Model->RecordedScene());
        break;
      default:  // everything unknown
        child.TellPassedOver(TChunkPass::NotRead);
        child.Skip();
        break;
    }
  });
}
