// The run-length decoder of TGA image type 10, kept apart so that its bounds
// can be read and tested on their own. Internal to the texture library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textures {

// The most pixels that PackedSize bytes of packets can yield: every packet
// takes at least 1 + BytesPerPixel bytes and yields at most 128 pixels.
uint64_t MaxRlePixels(size_t PackedSize, int BytesPerPixel);

// Decodes packets from Packed into PixelCount pixels of BytesPerPixel (3 or
// 4) bytes at Pixels, blue-green-red(-alpha) turned red-green-blue(-alpha).
// Reads only inside Packed and writes only inside the PixelCount pixels; a
// packet that runs past the last pixel is cut there. False when the packed
// data ends before the last pixel (the pixels not reached are untouched), and
// for any other BytesPerPixel (nothing is written then).
bool DecodeTgaRle(const uint8_t* Packed, size_t PackedSize, uint8_t* Pixels, uint64_t PixelCount,
                  int BytesPerPixel);

}  // namespace textures
