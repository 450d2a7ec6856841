// Reading an image's bytes from a file or a resource without ever allocating
// for bytes that are not there.
#include "ImageSource.h"

#include <algorithm>
#include <cstring>
#include <new>  // Required for: std::bad_alloc

namespace textures {
namespace {

// Each round of ReadInPieces grows the buffer by at most this much, so a file that cannot tell its
// size only gets memory as its bytes arrive.
constexpr uint64_t kPiece = 1u << 20;  // bytes per read when the size is unknown

}  // namespace

// Cuts at the first dot anywhere, so "dir/wall.bmp" gives "dir/wall" but "a.b/c.bmp" gives "a".
std::string ResourceName(const std::string& FileName) { return FileName.substr(0, FileName.find('.')); }

uint16_t GetU16LE(const uint8_t* Bytes) { return static_cast<uint16_t>(Bytes[0] | (Bytes[1] << 8)); }

uint32_t GetU32LE(const uint8_t* Bytes) {
  return static_cast<uint32_t>(Bytes[0]) | (static_cast<uint32_t>(Bytes[1]) << 8) |
         (static_cast<uint32_t>(Bytes[2]) << 16) | (static_cast<uint32_t>(Bytes[3]) << 24);
}

// Same bits read as signed: bytes FF FF FF FF give -1, so a negative BMP height comes through as
// negative.
int32_t GetS32LE(const uint8_t* Bytes) { return static_cast<int32_t>(GetU32LE(Bytes)); }

bool TImageSource::ReadExact(void* Destination, size_t Count) {
  if (Stream) return Stream->ReadExact(Destination, Count);
  return File.Read(Destination, static_cast<int64_t>(Count)) == static_cast<int64_t>(Count);
}

bool TImageSource::Discard(uint64_t Count) {
  const int64_t remaining = Remaining();
  // A count beyond the known remainder fails before anything is read; with an unknown size (-1)
  // the read loop below finds the shortfall instead.
  if (remaining >= 0 && Count > static_cast<uint64_t>(remaining)) return false;
  if (!Stream && remaining >= 0) {
    File.Skip(static_cast<int64_t>(Count));
    return true;
  }
  uint8_t scratch[4096];
  while (Count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(Count, sizeof scratch));
    if (!ReadExact(scratch, n)) return false;
    Count -= n;
  }
  return true;
}

int64_t TImageSource::Remaining() {
  if (Stream) return static_cast<int64_t>(Stream->Remaining());
  const int64_t size = File.Size();
  // A position past the end counts as 0 bytes remaining, never negative.
  return size < 0 ? -1 : std::max<int64_t>(size - File.Position(), 0);
}

uint64_t TImageSource::ReadInPieces(std::vector<uint8_t>& Out, uint64_t Count) {
  uint64_t delivered = 0;
  while (delivered < Count) {
    const uint64_t piece = std::min(Count - delivered, kPiece);
    const size_t old = Out.size();
    Out.resize(old + piece);
    // A failed read (negative result) counts as 0 bytes; the short count then ends the loop.
    const int64_t got = std::max<int64_t>(File.Read(Out.data() + old, static_cast<int64_t>(piece)), 0);
    Out.resize(old + static_cast<size_t>(got));
    delivered += static_cast<uint64_t>(got);
    if (static_cast<uint64_t>(got) < piece) break;
  }
  return delivered;
}

bool TImageSource::ReadBlock(std::vector<uint8_t>& Out, uint64_t Count, uint64_t Extra) {
  Out.clear();
  try {
    const int64_t remaining = Remaining();
    if (remaining < 0) {  // a file that cannot tell its size: read piece by piece
      // Count must arrive in full, but Extra is best effort and any shortfall is ignored.
      if (ReadInPieces(Out, Count) < Count) {
        Out = {};
        return false;
      }
      ReadInPieces(Out, Extra);
      return true;
    }
    if (Count > static_cast<uint64_t>(remaining)) return false;
    // Extra is capped by what the source holds. For example, Count 100, Extra 8 and 104 remaining
    // give total 104.
    const uint64_t total = Count + std::min(Extra, static_cast<uint64_t>(remaining) - Count);
    Out.resize(static_cast<size_t>(total));
    if (!ReadExact(Out.data(), static_cast<size_t>(Count))) {
      Out = {};
      return false;
    }
    // The extra bytes are all there by the size; a file that shrank since
    // delivers fewer, and Out keeps only what arrived.
    const uint64_t extra = total - Count;
    if (Stream) {
      Stream->ReadExact(Out.data() + Count, static_cast<size_t>(extra));
    } else {
      const int64_t got = std::max<int64_t>(File.Read(Out.data() + Count, static_cast<int64_t>(extra)), 0);
      // Trims Out so it keeps only what arrived.
      Out.resize(static_cast<size_t>(Count + static_cast<uint64_t>(got)));
    }
    return true;
  } catch (const std::bad_alloc&) {
    Out = {};
    return false;
  }
}

bool TImageSource::ReadRest(std::vector<uint8_t>& Out) {
  const int64_t remaining = Remaining();
  // With a known size, everything remaining is the required Count and no Extra is asked for.
  if (remaining >= 0) return ReadBlock(Out, static_cast<uint64_t>(remaining));
  Out.clear();
  try {
    // UINT64_MAX makes ReadInPieces stop only at the first short read, that is, at the end of the
    // file.
    ReadInPieces(Out, UINT64_MAX);
    return true;
  } catch (const std::bad_alloc&) {
    Out = {};
    return false;
  }
}

}  // namespace textures
