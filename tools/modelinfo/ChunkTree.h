// The chunk tree of a .3ds file as the loader's walk meets it, for
// `inspect3ds --chunks`. The tree is what the loader itself tells an observer
// while it loads the file (model/ChunkObserver.h): the chunks it enters, the
// Lengths it reads them with, what their data says and why it passes some
// over. The load opens no file but the one named, shows no box, and is
// thrown away afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Damage found on a chunk (bits of TChunkLine::Marks).
enum TChunkMark : unsigned {
  cmNone = 0,
  cmHeaderCut = 1u << 0,       // the file ends inside the header
  cmLengthBelow6 = 1u << 1,    // Length < 6: read as a header-only chunk
  cmPastParent = 1u << 2,      // reaches past the end of the chunk holding it
  cmPastFile = 1u << 3,        // reaches past the end of the file
  cmNotMain = 1u << 4,         // first chunk of the file is not 0x4D4D
  cmOutsideParent = 1u << 5,   // read as part of a chunk it lies beyond
};

// Why the loader passed over a chunk without reading it.
enum class TChunkSkip : uint8_t {
  None,
  Keyframer,       // 0xB000, skipped whole
  UnknownId,       // no name in the table, skipped whole
  NotRead,         // a known chunk that this level of the loader does not read
  EditorFirst,     // the editor's first sub-chunk, consumed unread
  OtherMap,        // a map other than the texture map 0xA200
  TooDeep,         // nested deeper than the loader follows
};

struct TChunkLine {
  int64_t Offset = 0;       // of the header in the file
  uint16_t ID = 0;
  uint32_t Length = 0;      // as the file gives it
  int32_t ReadAs = -1;      // the Length the loader works with, when different
  int Depth = 0;            // nesting in the file; the main chunk is 0
  int HeaderBytes = 6;      // fewer when the file ends inside the header
  unsigned Marks = cmNone;  // TChunkMark bits
  int64_t PastParentBy = 0;
  int64_t PastFileBy = 0;
  TChunkSkip Skip = TChunkSkip::None;
  std::string Detail;       // what the chunk's own data says, when read
};

enum class TChunkTreeResult {
  Loaded,     // starts with the main chunk: the loader would return true
  NotMain,    // opened, but the first chunk is not the main chunk
  NotOpened,  // missing or unreadable
};

struct TChunkTreeSummary {
  TChunkTreeResult Result = TChunkTreeResult::NotOpened;
  int64_t Chunks = 0;
  int64_t Marked = 0;   // lines with at least one mark
  int64_t Skipped = 0;  // lines the loader passed over
  int64_t BytesAfterMain = 0;  // bytes the file holds after the main chunk
};

using TChunkLineSink = std::function<void(const TChunkLine& Line)>;

// Loads FileName (opened through CurrentFileSystem()) and hands every chunk
// the walk meets to Sink, in file order, once its own data is read.
TChunkTreeSummary WalkChunkTree(const std::string& FileName, const TChunkLineSink& Sink);

// One line of text for Line, without a newline:
//   "00000010      4000 NAMED_OBJECT  length 84  \"Box\""
// the offset in hex, two spaces of indent per level, the ID in hex, its name
// ("?" when unknown), the Length, what the data says and the marks in
// brackets.
std::string FormatChunkLine(const TChunkLine& Line);
std::string FormatSummary(const TChunkTreeSummary& Summary);
// A name as a line shows it: quoted, printable ASCII as it is, every other
// byte as \xNN.
std::string QuotedName(const std::string& Name);
