// TChunk: the reader every chunk handler of the 3DS loader is built on. One
// reader describes one chunk at a time; each ReadHeader makes it describe the
// next. Every byte taken from the file is counted in BytesRead, so inside a
// chunk the file position is always the chunk's start plus BytesRead.
//
// Files are untrusted. A reader never moves the file position backwards,
// never reads a negative count, and once the file has come up short every
// HasMore() is false, so every walk built on it ends.
#pragma once

#include <cstdint>
#include <string>

#include "ChunkObserver.h"

class T3DModel;
class TFile;

// How deep chunks may nest (editor in editor, mesh in mesh, map in map)
// before the loader skips the deeper ones whole.
constexpr int kMaxChunkDepth = 32;

class TChunk {
 public:
  uint16_t ID = 0;
  int32_t Length = 0;
  int32_t BytesRead = 0;
  T3DModel* Model;    // not owned
  TFile* FileHandle;  // not owned
  // Nesting level of the chunk this reader describes; the root is 0.
  int Depth = 0;
  // The Length as the header stores it, before the corrections below.
  uint32_t StoredLength = 0;
  // Who watches this load's walk (not owned); nullptr for nearly every load,
  // and children take their parent's.
  TChunkObserver* Observer = nullptr;

  explicit TChunk(T3DModel* AModel);
  // A reader for the sub-chunks of Parent: same model, one level deeper.
  static TChunk ChildOf(const TChunk& Parent);
  virtual ~TChunk() = default;

  // Reads the next 6-byte header; returns the bytes delivered. A Length below
  // 6 is taken as 6 (a chunk of header only), so every walk moves forward.
  int32_t ReadHeader();
  void ReadBytes(void* Destination, int32_t Count);
  // Reads BytesLeft() bytes into Destination (nothing when that is <= 0).
  void ReadRest(void* Destination);
  // Reads a NUL-terminated name, keeping at most 255 bytes of it; the name
  // ends where the chunk does when no NUL comes before.
  void ReadName(std::string& Name);
  // Moves past the rest of the chunk.
  void Skip();
  void AddBytes(int32_t Count);
  int32_t BytesLeft() const;
  // BytesLeft(), but no more than the file still holds: what a count in the
  // chunk can justify allocating for.
  int32_t BytesAvailable() const;
  bool HasMore() const;
  // True when the header could be read in full.
  bool HeaderComplete() const { return HeaderOk; }
  // Keeps this chunk inside a parent with Room bytes left before its header.
  void LimitTo(int32_t Room);
  // Walks the sub-chunks of Parent with the main/editor dispatch table.
  void ReadSubChunks(TChunk& Parent);

  // What the walk tells its observer, when it has one. TellEntered right
  // after the header is read (and cut to Room, the bytes the parent had
  // left; -1 for the main chunk).
  void TellEntered(int32_t Room) const {
    if (Observer != nullptr) NotifyEntered(Room);
  }
  void Tell(const TChunkFact& Fact) const {
    if (Observer != nullptr) Observer->Said(*this, Fact);
  }
  void TellPassedOver(TChunkPass Why) const {
    if (Observer != nullptr) Observer->PassedOver(*this, Why);
  }

 private:
  void NotifyEntered(int32_t Room) const;

  bool HeaderOk = false;
};

// The loop every chunk handler runs over the sub-chunks of Parent: one child
// reader reads each header in turn, Handle(child) consumes that sub-chunk,
// and Parent counts what the child read. A sub-chunk is kept inside Parent,
// and a header the file cannot deliver in full ends the loop undispatched.
template <typename THandler>
void ForEachSubChunk(TChunk& Parent, THandler&& Handle) {
  TChunk child = TChunk::ChildOf(Parent);
  while (Parent.HasMore()) {
    const int32_t room = Parent.BytesLeft();
    child.ReadHeader();
    if (!child.HeaderComplete()) {
      child.TellEntered(room);
      Parent.AddBytes(child.BytesRead);
      break;
    }
    child.LimitTo(room);
    child.TellEntered(room);
    Handle(child);
    Parent.AddBytes(child.BytesRead);
  }
}
