// Run-length decoding of TGA pixels: raw packets (header below 128) carry
// header + 1 pixels, run packets carry one pixel repeated header - 127 times.
#include "TgaRle.h"

#include <algorithm>

#include "Textures.h"

namespace textures {

uint64_t MaxRlePixels(size_t PackedSize, int BytesPerPixel) {
  return static_cast<uint64_t>(PackedSize) / static_cast<uint64_t>(1 + BytesPerPixel) * 128;
}

bool DecodeTgaRle(const uint8_t* Packed, size_t PackedSize, uint8_t* Pixels, uint64_t PixelCount,
                  int BytesPerPixel) {
  const size_t step = static_cast<size_t>(BytesPerPixel);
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
      for (uint64_t i = 0; i < count; ++i, in += step, Pixels += step) CopyPixelFromBGR(Packed + in, Pixels, BytesPerPixel);
    } else {
      // Run packet: one pixel, count times.
      if (available < step) return false;
      for (uint64_t i = 0; i < count; ++i, Pixels += step) CopyPixelFromBGR(Packed + in, Pixels, BytesPerPixel);
      in += step;
    }
    produced += count;
  }
  return true;
}

}  // namespace textures
