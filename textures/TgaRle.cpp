// Run-length decoding of TGA pixels: raw packets (header below 128) carry
// header + 1 pixels, run packets carry one pixel repeated header - 127 times.
#include "TgaRle.h"

#include <algorithm>
#include <cstring>

#include "Textures.h"

namespace textures {

uint64_t MaxRlePixels(size_t PackedSize, int BytesPerPixel) {
  return static_cast<uint64_t>(PackedSize) / static_cast<uint64_t>(1 + BytesPerPixel) * 128;
}

namespace {

// CopyPixelFromBGR for a pixel size known at compile time, so that the loops
// below make no call per pixel.
template <int BytesPerPixel>
inline void CopyFromBgr(const uint8_t* Source, uint8_t* Destination) {
  Destination[0] = Source[2];
  Destination[1] = Source[1];
  Destination[2] = Source[0];
  if constexpr (BytesPerPixel == 4) Destination[3] = Source[3];
}

// The decoder for 3- or 4-byte pixels.
template <int BytesPerPixel>
bool Decode(const uint8_t* Packed, size_t PackedSize, uint8_t* Pixels, uint64_t PixelCount) {
  constexpr size_t step = BytesPerPixel;
  size_t in = 0;
  uint64_t produced = 0;
  while (produced < PixelCount) {
    if (in >= PackedSize) return false;
    const uint8_t header = Packed[in++];
    // Packets are not bound to rows; one that runs past the last pixel stops there.
    const uint64_t count = std::min<uint64_t>((header & 0x7F) + 1u, PixelCount - produced);
    const size_t available = PackedSize - in;
    if (header < 128) {
      // Raw packet: count pixels one after the other.
      if (available / step < count) return false;
      for (uint64_t i = 0; i < count; ++i, in += step, Pixels += step) CopyFromBgr<BytesPerPixel>(Packed + in, Pixels);
    } else {
      // Run packet: one pixel, turned once, count times.
      if (available < step) return false;
      uint8_t pixel[step];
      CopyFromBgr<BytesPerPixel>(Packed + in, pixel);
      for (uint64_t i = 0; i < count; ++i, Pixels += step) std::memcpy(Pixels, pixel, step);
      in += step;
    }
    produced += count;
  }
  return true;
}

}  // namespace

bool DecodeTgaRle(const uint8_t* Packed, size_t PackedSize, uint8_t* Pixels, uint64_t PixelCount,
                  int BytesPerPixel) {
  if (BytesPerPixel == 3) return Decode<3>(Packed, PackedSize, Pixels, PixelCount);
  if (BytesPerPixel == 4) return Decode<4>(Packed, PackedSize, Pixels, PixelCount);
  return false;  // no other pixel size exists in the images this decodes
}

}  // namespace textures
