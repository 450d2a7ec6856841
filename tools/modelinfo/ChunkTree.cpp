// The chunk tree of inspect3ds --chunks and its text form, made from what the
// loader's own walk tells an observer while it loads the file.
#include "ChunkTree.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "Chunk.h"
#include "ChunkIds.h"
#include "ChunkNames.h"
#include "FileAccess.h"
#include "MessageBox.h"
#include "Model.h"

namespace {

// Text of a name or file name for a line: quoted, printable ASCII as it is,
// every other byte as \xNN, at most kShownBytes bytes of it.
constexpr size_t kShownBytes = 64;

std::string Quoted(const std::string& Bytes, size_t FullLength) {
  std::string out = "\"";
  for (const char c : Bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  out += '"';
  if (FullLength > Bytes.size()) out += "... (" + std::to_string(FullLength) + " bytes)";
  return out;
}

// Turns the loader's walk into lines. A chunk's line is held until the walk
// enters the next chunk (or ends), so that what its data says and why it was
// passed over, both told after it is entered, are on it.
class TLineObserver : public TChunkObserver {
 public:
  explicit TLineObserver(const TChunkLineSink& ASink) : Sink(ASink) {}

  void Entered(const TChunk& Chunk, int64_t Offset, int32_t Room) override {
    Flush();
    const bool root = Room < 0;
    if (root) {
      FileSize = Chunk.FileHandle->Size();
      Opened = true;
      IsMain = Chunk.BytesRead >= 2 && Chunk.ID == ChunkId::Main;
      MainEnd = Offset + Chunk.Length;
    } else if (!Chunk.HeaderComplete() && Chunk.BytesRead == 0) {
      return;  // the file ended right before it: nothing to show
    }
    Pending = Describe(Chunk, Offset, root ? std::nullopt : std::optional<int64_t>(Offset + std::max(Room, 0)));
    if (root && !IsMain) Pending.Marks |= cmNotMain;
    PendingChunk = &Chunk;
  }

  void Said(const TChunk& Chunk, const TChunkFact& Fact) override {
    if (&Chunk == PendingChunk) Pending.Detail = DetailOf(Fact);
  }

  void PassedOver(const TChunk& Chunk, TChunkPass Why) override {
    if (&Chunk == PendingChunk) Pending.Skip = SkipOf(Chunk.ID, Why);
  }

  TChunkTreeSummary Finish() {
    Flush();
    TChunkTreeSummary summary;
    summary.Result = !Opened ? TChunkTreeResult::NotOpened
                     : IsMain ? TChunkTreeResult::Loaded
                              : TChunkTreeResult::NotMain;
    if (summary.Result == TChunkTreeResult::Loaded && FileSize >= 0) {
      summary.BytesAfterMain = std::max<int64_t>(FileSize - MainEnd, 0);
    }
    summary.Chunks = Chunks;
    summary.Marked = Marked;
    summary.Skipped = Skipped;
    return summary;
  }

 private:
  // The line of Chunk, whose header the walk read at At. WalkEnd is the end
  // of the chunk the walk reads it as part of (none for the main chunk).
  TChunkLine Describe(const TChunk& Chunk, int64_t At, std::optional<int64_t> WalkEnd) {
    TChunkLine line;
    line.Offset = At;
    line.ID = Chunk.ID;
    line.Length = Chunk.StoredLength;
    line.HeaderBytes = Chunk.BytesRead;
    // The chunks that hold it in the file; the innermost is the last.
    while (!OpenEnds.empty() && OpenEnds.back() <= At) OpenEnds.pop_back();
    line.Depth = static_cast<int>(OpenEnds.size());
    if (!Chunk.HeaderComplete()) {
      line.Marks |= cmHeaderCut;
      line.Length = 0;
    } else {
      if (Chunk.Length != static_cast<int64_t>(Chunk.StoredLength)) line.ReadAs = Chunk.Length;
      if (Chunk.StoredLength < 6) line.Marks |= cmLengthBelow6;
      const int64_t end = At + Chunk.StoredLength;
      if (WalkEnd && At >= *WalkEnd) line.Marks |= cmOutsideParent;
      if (!OpenEnds.empty() && end > OpenEnds.back()) {
        line.Marks |= cmPastParent;
        line.PastParentBy = end - OpenEnds.back();
      }
      if (FileSize >= 0 && end > FileSize) {
        line.Marks |= cmPastFile;
        line.PastFileBy = end - FileSize;
      }
      // A chunk is shown inside its holder only as far as the holder
      // reaches, so the ends stay ordered and each line costs the same.
      const int64_t readEnd = At + Chunk.Length;
      OpenEnds.push_back(OpenEnds.empty() ? readEnd : std::min(readEnd, OpenEnds.back()));
    }
    return line;
  }

  static std::string DetailOf(const TChunkFact& Fact) {
    const std::string words(Fact.Words);
    switch (Fact.Kind) {
      case TChunkFact::Version: return "version " + std::to_string(Fact.Value);
      case TChunkFact::ObjectName: return Quoted(words, words.size());
      case TChunkFact::Text: return Quoted(words.substr(0, kShownBytes), words.size());
      case TChunkFact::GroupMaterial: return "material " + Quoted(words, words.size());
      case TChunkFact::Vertices: return CountText(Fact, "vertices");
      case TChunkFact::Faces: return CountText(Fact, "faces");
      case TChunkFact::TexCoords: return CountText(Fact, "coordinates");
      case TChunkFact::Colour:
      case TChunkFact::Percentage: {
        // The bytes the model's own colour (3) or percentage (2) takes.
        const int32_t capacity = Fact.Kind == TChunkFact::Colour ? 3 : 2;
        const int32_t got = std::min(Fact.ByteCount, capacity);
        uint8_t bytes[3] = {0, 0, 0};
        for (int32_t i = 0; i < got; ++i) bytes[i] = Fact.Bytes[i];
        std::string text = Fact.Kind == TChunkFact::Colour ? "colour " + std::to_string(bytes[0]) + " " +
                                                                 std::to_string(bytes[1]) + " " +
                                                                 std::to_string(bytes[2])
                                                           : "percentage " + std::to_string(bytes[0] | bytes[1] << 8);
        if (got < capacity) text += " (" + std::to_string(got) + " of " + std::to_string(capacity) + " bytes)";
        return text;
      }
    }
    return {};
  }

  // "12 faces", or "65535 faces (12 in the file)" when the data is short.
  static std::string CountText(const TChunkFact& Fact, const char* What) {
    std::string text = std::to_string(Fact.Value) + " " + What;
    if (Fact.Present != Fact.Value) text += " (" + std::to_string(Fact.Present) + " in the file)";
    return text;
  }

  // The loader says only that a chunk had no use where it came; the names
  // table tells the keyframer, the other maps and the unknown IDs apart.
  static TChunkSkip SkipOf(uint16_t ID, TChunkPass Why) {
    switch (Why) {
      case TChunkPass::EditorFirst: return TChunkSkip::EditorFirst;
      case TChunkPass::TooDeep: return TChunkSkip::TooDeep;
      case TChunkPass::NotRead: break;
    }
    if (ID == ChunkId::Keyframer) return TChunkSkip::Keyframer;
    if (IsOtherMapKind(ID)) return TChunkSkip::OtherMap;
    return ChunkName(ID) != nullptr ? TChunkSkip::NotRead : TChunkSkip::UnknownId;
  }

  void Flush() {
    if (PendingChunk == nullptr) return;
    PendingChunk = nullptr;
    ++Chunks;
    if (Pending.Marks != cmNone) ++Marked;
    if (Pending.Skip != TChunkSkip::None) ++Skipped;
    Sink(Pending);
  }

  const TChunkLineSink& Sink;
  TChunkLine Pending;
  const TChunk* PendingChunk = nullptr;  // whose line Pending is; nullptr when none
  bool Opened = false;
  bool IsMain = false;
  int64_t FileSize = -1;
  int64_t MainEnd = 0;
  // Ends of the chunks around the current position, outermost first; each
  // no further than the one before it.
  std::vector<int64_t> OpenEnds;
  int64_t Chunks = 0;
  int64_t Marked = 0;
  int64_t Skipped = 0;
};

// The walk opens the file it was given and nothing else: the map names
// inside the file are not looked for.
class TOnlyTheModel : public TFileSystem {
 public:
  TOnlyTheModel(TFileSystem& AInner, std::string AName) : Inner(AInner), Name(std::move(AName)) {}
  std::unique_ptr<TFileBackend> Open(const std::string& Requested) override {
    return Requested == Name ? Inner.Open(Requested) : nullptr;
  }
  bool Exists(const std::string& Requested) override { return Requested == Name && Inner.Exists(Requested); }

 private:
  TFileSystem& Inner;
  std::string Name;
};

const char* SkipText(TChunkSkip Skip) {
  switch (Skip) {
    case TChunkSkip::None: return nullptr;
    case TChunkSkip::Keyframer: return "skipped: keyframer";
    case TChunkSkip::UnknownId: return "skipped: unknown ID";
    case TChunkSkip::NotRead: return "skipped: not read here";
    case TChunkSkip::EditorFirst: return "consumed unread: the editor's first sub-chunk";
    case TChunkSkip::OtherMap: return "skipped: map other than 0xA200";
    case TChunkSkip::TooDeep: return "skipped: nested too deep";
  }
  return nullptr;
}

}  // namespace

TChunkTreeSummary WalkChunkTree(const std::string& FileName, const TChunkLineSink& Sink) {
  TOnlyTheModel onlyTheModel(CurrentFileSystem(), FileName);
  TFileSystem* const previousFiles = SetFileSystem(&onlyTheModel);
  // Boxes the load would show (a version it does not know, a map it cannot
  // load) are no part of the tree.
  TMessageBoxHandler previousBoxes = SetMessageBoxHandler([](const std::string&, const std::string&) {});
  TLineObserver observer(Sink);
  {
    T3DModel model;
    model.ChunkObserver = &observer;
    model.LoadFromFile(FileName);
  }
  SetMessageBoxHandler(std::move(previousBoxes));
  SetFileSystem(previousFiles);
  return observer.Finish();
}

std::string FormatChunkLine(const TChunkLine& Line) {
  char head[64];
  std::snprintf(head, sizeof head, "%08llX  ", static_cast<unsigned long long>(Line.Offset));
  std::string out = head;
  out.append(static_cast<size_t>(Line.Depth) * 2, ' ');
  if (Line.Marks & cmHeaderCut) {
    out += Line.HeaderBytes == 0 ? std::string("[the file is empty]")
                                 : "[file ends inside a chunk header: " + std::to_string(Line.HeaderBytes) +
                                       " of 6 bytes]";
    if (Line.Marks & cmNotMain) out += "  [not a main chunk: the loader stops here]";
    return out;
  }
  char id[8];
  std::snprintf(id, sizeof id, "%04X", Line.ID);
  const char* name = ChunkName(Line.ID);
  out += id;
  out += ' ';
  out += name != nullptr ? name : "?";
  out += "  length " + std::to_string(Line.Length);
  if (!Line.Detail.empty()) out += "  " + Line.Detail;
  if (Line.Marks & cmNotMain) out += "  [not a main chunk: the loader stops here]";
  if (Line.Marks & cmLengthBelow6) out += "  [length below 6]";
  if (Line.Marks & cmPastParent) out += "  [runs " + std::to_string(Line.PastParentBy) + " bytes past its parent's end]";
  if (Line.Marks & cmPastFile) out += "  [runs " + std::to_string(Line.PastFileBy) + " bytes past the file's end]";
  if (Line.Marks & cmOutsideParent) out += "  [lies beyond the chunk that reads it]";
  if (Line.ReadAs >= 0) out += "  [read as length " + std::to_string(Line.ReadAs) + "]";
  if (const char* skip = SkipText(Line.Skip)) out += std::string("  [") + skip + "]";
  return out;
}

std::string FormatSummary(const TChunkTreeSummary& Summary) {
  std::string out = std::to_string(Summary.Chunks) + " chunks, " + std::to_string(Summary.Marked) + " marked, " +
                    std::to_string(Summary.Skipped) + " skipped by the loader";
  if (Summary.BytesAfterMain > 0) out += ", " + std::to_string(Summary.BytesAfterMain) + " bytes after the main chunk";
  return out;
}

std::string QuotedName(const std::string& Name) { return Quoted(Name, Name.size()); }
