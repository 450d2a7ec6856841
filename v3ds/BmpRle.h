// BMP pictures with RLE8 or RLE4 compression, which stb_image does not read.
// Real 3DS files name such maps (paint programs of the time wrote them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v3ds {

struct TBmpRleHeader {
  uint32_t Width = 0, Height = 0;
  bool TopDown = false;
  int Bits = 0;  // 8 (RLE8) or 4 (RLE4)
  size_t PaletteAt = 0, PaletteCount = 0, PixelsAt = 0;
};

// True when Data is a BMP of one of the two RLE compressions (then Header
// tells its size; Why says what is wrong when the header is not usable).
bool IsBmpRle(const uint8_t* Data, size_t Size);
bool ReadBmpRleHeader(const uint8_t* Data, size_t Size, TBmpRleHeader& Header, std::string& Why);
// Decodes into Rgba (Width * Height * 4 bytes, rows from the top down).
// Pixels the data never reaches stay transparent black; data that runs past
// the picture is ignored.
void DecodeBmpRle(const uint8_t* Data, size_t Size, const TBmpRleHeader& Header, std::vector<uint8_t>& Rgba);

}  // namespace v3ds
