// What the three image readers share besides the upload: where an image's
// bytes come from (a file or a named resource, read front to back), the
// resource name, little-endian fields and the limits on picture sizes.
// Internal to the texture library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "Resources.h"

namespace textures {

// The largest pixel buffer a reader makes and hands to the upload. GLU's
// mipmap builder indexes the caller's picture with a signed int, so from 2^31
// bytes on it reads outside the picture; OpenGL itself never sees more than
// GL_MAX_TEXTURE_SIZE a side, GLU scaling larger pictures down first.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFFu;

// The largest image file a reader opens. A picture the readers take fits in
// kMaxPixelBytes, which no file of 2 GiB or more is needed for (the headless
// library draws the same line): a larger file is refused before its bytes
// are read, as JPEG and run-length TGA would otherwise read all of them.
constexpr int64_t kMaxFileBytes = 0x7FFFFFFF;

// The resource name: FileName up to its first "." (all of it
// when there is none), directory part included.
std::string ResourceName(const std::string& FileName);

// Little-endian fields of a header that is already in memory.
uint16_t GetU16LE(const uint8_t* Bytes);
uint32_t GetU32LE(const uint8_t* Bytes);
int32_t GetS32LE(const uint8_t* Bytes);

// The bytes of one image, read front to back from an open file or from a
// resource stream. Owns the file (closed by Close or on destruction); the
// resource stream is a view of the resource registry. Move-only.
class TImageSource {
 public:
  explicit TImageSource(TFile OpenFile) : File(std::move(OpenFile)) {}
  explicit TImageSource(TResourceStream Resource) : Stream(Resource) {}

  // Exactly Count bytes, or false when fewer remain (the position is then
  // unspecified).
  bool ReadExact(void* Destination, size_t Count);
  // Reads Count bytes and drops them; false when fewer remain.
  bool Discard(uint64_t Count);
  // Bytes after the position; -1 when the file cannot tell its size.
  int64_t Remaining();
  // A file larger than kMaxFileBytes: one that holds no picture a reader takes.
  bool Oversized() { return !Stream && File.Size() > kMaxFileBytes; }
  // Reads Count bytes and then as many of Extra further bytes as the source
  // still holds into Out, sized to what was read. False (Out then empty) when
  // fewer than Count bytes remain or no memory can be had for them. Never
  // allocates for bytes that the source does not hold.
  bool ReadBlock(std::vector<uint8_t>& Out, uint64_t Count, uint64_t Extra = 0);
  // Everything from the position to the end into Out; false when a read
  // fails or no memory can be had.
  bool ReadRest(std::vector<uint8_t>& Out);
  // Releases the file; a resource stream needs no release.
  void Close() { File.Close(); }

 private:
  // Appends up to Count bytes in pieces, for files that cannot tell their size.
  uint64_t ReadInPieces(std::vector<uint8_t>& Out, uint64_t Count);

  TFile File;
  std::optional<TResourceStream> Stream;
};

}  // namespace textures
