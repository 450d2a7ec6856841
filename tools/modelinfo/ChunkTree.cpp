// The chunk-tree walk of inspect3ds --chunks and its text form. The reader
// below counts bytes exactly as the loader's TChunk does (Lengths below 6 read
// as 6, Lengths cut at the parent's end, every walk stopping once the file
// came up short), and each Walk* function follows one dispatch table of the
// loader, so the walk reaches the same bytes in the same order.
#include "ChunkTree.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "Chunk.h"     // Required for: kMaxChunkDepth
#include "ChunkIds.h"
#include "ChunkNames.h"
#include "FileAccess.h"

namespace {

int32_t SaturatingAdd(int32_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(A) + B, INT32_MIN, INT32_MAX));
}

uint32_t LittleEndian32(const uint8_t* Bytes) {
  return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
         static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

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

// One chunk as the walk reads it; the fields and their counting are those of
// the loader's TChunk.
struct TReader {
  uint16_t ID = 0;
  uint32_t RawLength = 0;
  int32_t Length = 0;
  int32_t BytesRead = 0;
  int Depth = 0;
  bool HeaderOk = false;
};

class TTreeWalk {
 public:
  TTreeWalk(TFile& AFile, const TChunkLineSink& ASink) : File(AFile), Sink(ASink), FileSize(AFile.Size()) {}

  TChunkTreeSummary Run() {
    TChunkTreeSummary summary;
    TReader root;
    const int64_t at = File.Position();
    ReadHeader(root);
    TChunkLine line = Describe(root, at, std::nullopt);
    if (root.BytesRead < 2 || root.ID != ChunkId::Main) {
      line.Marks |= cmNotMain;
      Emit(line);
      summary.Result = TChunkTreeResult::NotMain;
    } else {
      Emit(line);
      WalkMainTable(root);
      summary.Result = TChunkTreeResult::Loaded;
      if (FileSize >= 0) summary.BytesAfterMain = std::max<int64_t>(FileSize - (at + root.Length), 0);
    }
    summary.Chunks = Chunks;
    summary.Marked = Marked;
    summary.Skipped = Skipped;
    return summary;
  }

 private:
  // --- The reader, counting as TChunk counts ---

  static TReader ChildOf(const TReader& Parent) {
    TReader child;
    child.Depth = Parent.Depth + 1;
    return child;
  }

  void ReadHeader(TReader& R) {
    uint8_t id[2] = {0, 0};
    uint8_t length[4] = {0, 0, 0, 0};
    const int64_t gotId = File.Read(id, 2);
    const int64_t gotLength = gotId == 2 ? File.Read(length, 4) : 0;
    R.BytesRead = static_cast<int32_t>(gotId + gotLength);
    R.HeaderOk = R.BytesRead == 6;
    R.ID = gotId == 2 ? static_cast<uint16_t>(id[0] | id[1] << 8) : 0;
    R.RawLength = LittleEndian32(length);
    R.Length = static_cast<int32_t>(R.RawLength);
    if (!R.HeaderOk) {
      R.Length = R.BytesRead;
    } else if (R.Length < 6) {
      R.Length = 6;
    }
  }

  static void LimitTo(TReader& R, int32_t Room) {
    if (R.Length > Room) R.Length = std::max(Room, R.BytesRead);
  }

  static int32_t BytesLeft(const TReader& R) { return SaturatingAdd(R.Length, -static_cast<int64_t>(R.BytesRead)); }

  bool HasMore(const TReader& R) const { return R.BytesRead < R.Length && !File.ShortRead(); }

  static void AddBytes(TReader& R, int32_t Count) { R.BytesRead = SaturatingAdd(R.BytesRead, Count); }

  // Returns the bytes delivered.
  int64_t ReadBytes(TReader& R, void* Destination, int32_t Count) {
    if (Count <= 0) return 0;
    const int64_t got = File.Read(Destination, Count);
    R.BytesRead = SaturatingAdd(R.BytesRead, got);
    return got;
  }

  // Reads Count bytes the walk has no use for, as one read of the loader
  // would, in pieces of a fixed buffer.
  void ReadPast(TReader& R, int32_t Count) {
    uint8_t scratch[64 * 1024];
    while (Count > 0) {
      const int32_t want = std::min<int32_t>(Count, sizeof scratch);
      const int64_t got = ReadBytes(R, scratch, want);
      if (got < want) return;
      Count -= want;
    }
  }

  void Skip(TReader& R) {
    const int32_t n = BytesLeft(R);
    if (n <= 0) return;
    File.Skip(n);
    R.BytesRead = SaturatingAdd(R.BytesRead, n);
  }

  void ReadName(TReader& R, std::string& Name) {
    Name.clear();
    while (R.BytesRead < R.Length) {
      char byte = 0;
      if (File.Read(&byte, 1) != 1) break;
      R.BytesRead = SaturatingAdd(R.BytesRead, 1);
      if (byte == '\0') break;
      if (Name.size() < 255) Name += byte;
    }
  }

  // The loader's text rule: every data byte but the last. Returns the text
  // as a line shows it.
  std::string ReadText(TReader& R) {
    constexpr int32_t kPiece = 64 * 1024;
    std::string shown;
    size_t total = 0;
    std::vector<char> piece;
    for (int32_t left = BytesLeft(R); left > 0 && HasMore(R); left = BytesLeft(R)) {
      const int32_t want = std::min(left, kPiece);
      piece.resize(static_cast<size_t>(want));
      const int64_t got = ReadBytes(R, piece.data(), want);
      // Enough to show kShownBytes once the last byte is dropped.
      const size_t room = kShownBytes + 1 - std::min(shown.size(), kShownBytes + 1);
      shown.append(piece.data(), std::min(static_cast<size_t>(got), room));
      total += static_cast<size_t>(got);
      if (got < want) break;
    }
    if (total > 0) --total;  // the NUL of a well-formed text
    shown.resize(std::min(shown.size(), std::min(total, kShownBytes)));
    return Quoted(shown, total);
  }

  // The 16-bit count of vertex, face and coordinate lists.
  int32_t ReadCount(TReader& R) {
    uint8_t bytes[2] = {0, 0};
    ReadBytes(R, bytes, std::min(BytesLeft(R), 2));
    return bytes[0] | bytes[1] << 8;
  }

  // The loader believes a count only as far as the chunk and the file hold
  // records for it; a record reached in part still counts.
  int32_t RecordsPresent(const TReader& R, int32_t Count, int32_t RecordSize) {
    const int64_t inFile = FileSize < 0 ? INT32_MAX : std::max<int64_t>(FileSize - File.Position(), 0);
    const int64_t available = std::clamp<int64_t>(std::min<int64_t>(BytesLeft(R), inFile), 0, INT32_MAX);
    return static_cast<int32_t>(std::min<int64_t>(Count, (available + RecordSize - 1) / RecordSize));
  }

  // "12 faces", or "65535 faces (12 in the file)" when the data is short.
  static std::string CountText(int32_t Claimed, int32_t Believed, const char* What) {
    std::string text = std::to_string(Claimed) + " " + What;
    if (Believed != Claimed) text += " (" + std::to_string(Believed) + " in the file)";
    return text;
  }

  // --- Lines ---

  // The line of a chunk whose header R has just read at At. WalkEnd is the
  // end of the chunk the walk reads it as part of (none for the main chunk).
  TChunkLine Describe(const TReader& R, int64_t At, std::optional<int64_t> WalkEnd) {
    TChunkLine line;
    line.Offset = At;
    line.ID = R.ID;
    line.Length = R.RawLength;
    line.HeaderBytes = R.BytesRead;
    // The chunks that hold it in the file; the innermost is the last.
    while (!OpenEnds.empty() && OpenEnds.back() <= At) OpenEnds.pop_back();
    line.Depth = static_cast<int>(OpenEnds.size());
    if (!R.HeaderOk) {
      line.Marks |= cmHeaderCut;
      line.Length = 0;
    } else {
      if (R.Length != static_cast<int64_t>(R.RawLength)) line.ReadAs = R.Length;
      if (R.RawLength < 6) line.Marks |= cmLengthBelow6;
      const int64_t end = At + R.RawLength;
      if (WalkEnd && At >= *WalkEnd) line.Marks |= cmOutsideParent;
      if (!OpenEnds.empty() && end > OpenEnds.back()) {
        line.Marks |= cmPastParent;
        line.PastParentBy = end - OpenEnds.back();
      }
      if (FileSize >= 0 && end > FileSize) {
        line.Marks |= cmPastFile;
        line.PastFileBy = end - FileSize;
      }
    }
    // A chunk is shown inside its holder only as far as the holder reaches,
    // so the ends stay ordered and each line costs the same.
    if (R.HeaderOk) OpenEnds.push_back(OpenEnds.empty() ? At + R.Length : std::min(At + R.Length, OpenEnds.back()));
    return line;
  }

  void Emit(const TChunkLine& Line) {
    ++Chunks;
    if (Line.Marks != cmNone) ++Marked;
    if (Line.Skip != TChunkSkip::None) ++Skipped;
    Sink(Line);
  }

  static TChunkSkip SkipReason(uint16_t ID) {
    if (ID == ChunkId::Keyframer) return TChunkSkip::Keyframer;
    if (IsOtherMapKind(ID)) return TChunkSkip::OtherMap;
    return ChunkName(ID) != nullptr ? TChunkSkip::NotRead : TChunkSkip::UnknownId;
  }

  // Reads the next header inside Parent. Returns false (after counting what
  // was read and showing a header cut short) when the walk has to stop.
  bool NextHeader(TReader& Parent, TReader& Child, int64_t& At, int64_t& WalkEnd) {
    const int32_t room = BytesLeft(Parent);
    At = File.Position();
    WalkEnd = At + std::max(room, 0);
    ReadHeader(Child);
    if (!Child.HeaderOk) {
      if (Child.BytesRead > 0) Emit(Describe(Child, At, WalkEnd));
      AddBytes(Parent, Child.BytesRead);
      return false;
    }
    LimitTo(Child, room);
    return true;
  }

  // --- The dispatch tables ---

  // The main chunk and every editor chunk.
  void WalkMainTable(TReader& Parent) {
    TReader child = ChildOf(Parent);
    while (HasMore(Parent)) {
      int64_t at = 0, walkEnd = 0;
      if (!NextHeader(Parent, child, at, walkEnd)) break;
      TChunkLine line = Describe(child, at, walkEnd);
      switch (child.ID) {
        case ChunkId::Version: {
          uint8_t bytes[4] = {0, 0, 0, 0};
          ReadBytes(child, bytes, std::min(BytesLeft(child), 4));
          Skip(child);
          line.Detail = "version " + std::to_string(LittleEndian32(bytes));
          Emit(line);
          break;
        }
        case ChunkId::Editor:
          if (child.Depth >= kMaxChunkDepth) line.Skip = TChunkSkip::TooDeep;
          Emit(line);
          SkipFirstSubChunk(child);
          if (child.Depth < kMaxChunkDepth) WalkMainTable(child);
          Skip(child);
          break;
        case ChunkId::NamedObject: {
          std::string name;
          ReadName(child, name);
          line.Detail = Quoted(name, name.size());
          Emit(line);
          WalkObject(child);
          break;
        }
        case ChunkId::Material:
          Emit(line);
          WalkMaterial(child);
          break;
        default:
          line.Skip = SkipReason(child.ID);
          Emit(line);
          Skip(child);
          break;
      }
      AddBytes(Parent, child.BytesRead);
    }
  }

  void SkipFirstSubChunk(TReader& Editor) {
    if (BytesLeft(Editor) <= 0) return;  // no data, no first sub-chunk
    TReader first = ChildOf(Editor);
    const int32_t room = BytesLeft(Editor);
    const int64_t at = File.Position();
    ReadHeader(first);
    if (first.HeaderOk) {
      LimitTo(first, room);
      TChunkLine line = Describe(first, at, at + std::max(room, 0));
      line.Skip = TChunkSkip::EditorFirst;
      Emit(line);
      uint8_t scratch[4];
      ReadBytes(first, scratch, std::min(BytesLeft(first), 4));
      Skip(first);
    } else if (first.BytesRead > 0) {
      Emit(Describe(first, at, at + std::max(room, 0)));
    }
    AddBytes(Editor, first.BytesRead);
  }

  // A named object after its name, and every triangle mesh in it.
  void WalkObject(TReader& Chunk) {
    TReader child = ChildOf(Chunk);
    while (HasMore(Chunk)) {
      int64_t at = 0, walkEnd = 0;
      if (!NextHeader(Chunk, child, at, walkEnd)) break;
      TChunkLine line = Describe(child, at, walkEnd);
      switch (child.ID) {
        case ChunkId::TriangleMesh:
          if (child.Depth < kMaxChunkDepth) {
            Emit(line);
            WalkObject(child);
          } else {
            line.Skip = TChunkSkip::TooDeep;
            Emit(line);
            Skip(child);
          }
          break;
        case ChunkId::VertexList:
        case ChunkId::TexCoords: {
          const int32_t recordSize = child.ID == ChunkId::VertexList ? 12 : 8;
          const int32_t claimed = ReadCount(child);
          const int32_t count = RecordsPresent(child, claimed, recordSize);
          line.Detail = CountText(claimed, count, child.ID == ChunkId::VertexList ? "vertices" : "coordinates");
          Emit(line);
          ReadPast(child, std::min(count * recordSize, BytesLeft(child)));
          Skip(child);
          break;
        }
        case ChunkId::FaceList: {
          // Only the count and the records: the face list's own sub-chunks
          // are met next by this same loop, as if they were the mesh's.
          const int32_t claimed = ReadCount(child);
          const int32_t count = RecordsPresent(child, claimed, 8);
          line.Detail = CountText(claimed, count, "faces");
          Emit(line);
          ReadPast(child, std::max(std::min(count * 8, BytesLeft(child)), 0));
          break;
        }
        case ChunkId::FaceMaterialGroup: {
          std::string name;
          ReadName(child, name);
          line.Detail = "material " + Quoted(name, name.size());
          Emit(line);
          Skip(child);
          break;
        }
        default:
          line.Skip = SkipReason(child.ID);
          Emit(line);
          Skip(child);
          break;
      }
      AddBytes(Chunk, child.BytesRead);
    }
  }

  // A material, and every texture map in it.
  void WalkMaterial(TReader& Chunk) {
    TReader child = ChildOf(Chunk);
    while (HasMore(Chunk)) {
      int64_t at = 0, walkEnd = 0;
      if (!NextHeader(Chunk, child, at, walkEnd)) break;
      TChunkLine line = Describe(child, at, walkEnd);
      switch (child.ID) {
        case ChunkId::MaterialName:
        case ChunkId::MapFileName:
          line.Detail = ReadText(child);
          Emit(line);
          break;
        case ChunkId::Ambient:
        case ChunkId::Diffuse:
        case ChunkId::Specular:
          Emit(line);
          ReadSubChunkData(child, 3);
          break;
        case ChunkId::Shininess:
        case ChunkId::Transparency:
          Emit(line);
          ReadSubChunkData(child, 2);
          break;
        case ChunkId::TextureMap:
          if (child.Depth < kMaxChunkDepth) {
            Emit(line);
            WalkMaterial(child);
          } else {
            line.Skip = TChunkSkip::TooDeep;
            Emit(line);
            Skip(child);
          }
          break;
        default:
          line.Skip = SkipReason(child.ID);
          Emit(line);
          Skip(child);
          break;
      }
      AddBytes(Chunk, child.BytesRead);
    }
  }

  // The first nested sub-chunk of a colour (3 bytes kept) or a percentage
  // (2 bytes kept); further nested sub-chunks are left to the material loop.
  void ReadSubChunkData(TReader& Chunk, int32_t Capacity) {
    if (!HasMore(Chunk)) return;
    TReader nested = ChildOf(Chunk);
    const int32_t room = BytesLeft(Chunk);
    const int64_t at = File.Position();
    ReadHeader(nested);
    if (nested.HeaderOk) {
      LimitTo(nested, room);
      TChunkLine line = Describe(nested, at, at + std::max(room, 0));
      uint8_t bytes[3] = {0, 0, 0};
      const int64_t got = ReadBytes(nested, bytes, std::min(Capacity, BytesLeft(nested)));
      Skip(nested);
      if (Capacity == 3) {
        line.Detail = "colour " + std::to_string(bytes[0]) + " " + std::to_string(bytes[1]) + " " +
                      std::to_string(bytes[2]);
      } else {
        line.Detail = "percentage " + std::to_string(bytes[0] | bytes[1] << 8);
      }
      if (got < Capacity) line.Detail += " (" + std::to_string(got) + " of " + std::to_string(Capacity) + " bytes)";
      Emit(line);
    } else if (nested.BytesRead > 0) {
      Emit(Describe(nested, at, at + std::max(room, 0)));
    }
    AddBytes(Chunk, nested.BytesRead);
  }

  TFile& File;
  const TChunkLineSink& Sink;
  const int64_t FileSize;
  // Ends of the chunks around the current position, outermost first; each
  // no further than the one before it.
  std::vector<int64_t> OpenEnds;
  int64_t Chunks = 0;
  int64_t Marked = 0;
  int64_t Skipped = 0;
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
  TFile file = TFile::Open(FileName);
  if (!file.IsOpen()) return {};
  return TTreeWalk(file, Sink).Run();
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
