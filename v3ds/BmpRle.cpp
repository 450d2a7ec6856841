// RLE8 and RLE4 BMP decoding: runs, literal runs padded to 16 bits, and the
// three escapes (end of line, end of picture, delta).
#include "BmpRle.h"

#include <array>
#include <cstdint>

namespace v3ds {

namespace {

// Reads little-endian values; the top byte is widened to uint32_t before the shift so that bit 31
// never lands in a signed int.
uint32_t U32(const uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24; }
uint16_t U16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

constexpr size_t kFileHeader = 14;

}  // namespace

bool IsBmpRle(const uint8_t* Data, size_t Size) {
  // The 34 bytes asked for reach through the compression field at offset 30 to 33, the last field
  // read here.
  if (Size < kFileHeader + 20 || Data[0] != 'B' || Data[1] != 'M') return false;
  const uint32_t info = U32(Data + 14);
  // Compression 1 is RLE8 and 2 is RLE4; any other value goes to the ordinary reader.
  if (info < 40) return false;  // the old core header has no compression
  const uint32_t compression = U32(Data + 30);
  return compression == 1 || compression == 2;
}

bool ReadBmpRleHeader(const uint8_t* Data, size_t Size, TBmpRleHeader& Header, std::string& Why) {
  if (Size < kFileHeader + 40) {
    Why = "the BMP header is cut short";
    return false;
  }
  const uint32_t info = U32(Data + 14);
  const int32_t width = static_cast<int32_t>(U32(Data + 18));
  const int32_t height = static_cast<int32_t>(U32(Data + 22));
  const uint16_t bits = U16(Data + 28);
  const uint32_t compression = U32(Data + 30);
  const uint32_t used = U32(Data + 46);
  // RLE8 is only valid with 8-bit pixels and RLE4 only with 4-bit pixels; any other pairing is
  // refused before the palette size below is derived from bits.
  if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4)) {
    Why = "the BMP's RLE compression does not match its " + std::to_string(bits) + " bits a pixel";
    return false;
  }
  // INT32_MIN is refused because negating it overflows; a negative height means rows are stored
  // top down.
  if (width <= 0 || height == 0 || height == INT32_MIN) {
    Why = "the BMP has no pixels";
    return false;
  }
  Header.Width = static_cast<uint32_t>(width);
  Header.Height = static_cast<uint32_t>(height < 0 ? -height : height);
  Header.TopDown = height < 0;
  Header.Bits = bits;
  const size_t most = size_t{1} << bits;
  // A used count of zero, or one beyond 2^bits, means the full palette: with 4 bits that is 16
  // entries, and with 8 bits 256.
  Header.PaletteCount = used == 0 || used > most ? most : used;
  // The palette starts right after the info header, whose own first field gives its size.
  Header.PaletteAt = kFileHeader + info;
  Header.PixelsAt = U32(Data + 10);
  if (info > Size || Header.PaletteAt > Size || Header.PixelsAt > Size) {
    Why = "the BMP's palette or pixels lie past its end";
    return false;
  }
  return true;
}

void DecodeBmpRle(const uint8_t* Data, size_t Size, const TBmpRleHeader& Header, std::vector<uint8_t>& Rgba) {
  // Zero-filled, so an index past the palette read below gives transparent black.
  std::array<std::array<uint8_t, 4>, 256> palette{};
  for (size_t i = 0; i < Header.PaletteCount; ++i) {
    const size_t at = Header.PaletteAt + i * 4;
    // A palette cut short by the end of the data stops here; the missing entries stay zero.
    if (at + 3 > Size) break;
    // Entries are stored blue, green, red plus a spare byte; they become opaque RGBA.
    palette[i] = {Data[at + 2], Data[at + 1], Data[at], 255};
  }
  Rgba.assign(static_cast<size_t>(Header.Width) * Header.Height * 4, 0);
  // x and y count from the first row stored; rows are stored bottom up
  // unless the height was negative.
  uint64_t x = 0, y = 0;
  auto put = [&](uint8_t Index) {
    // Writes outside the picture are dropped, but x still advances, so a run past the row end
    // spends its pixels harmlessly.
    if (x < Header.Width && y < Header.Height) {
      // Bottom-up data is flipped into top-down output: with Height 4, stored row 0 lands in
      // output row 3.
      const uint64_t row = Header.TopDown ? y : Header.Height - 1 - y;
      uint8_t* pixel = Rgba.data() + (row * Header.Width + x) * 4;
      const auto& colour = palette[Index];
      pixel[0] = colour[0];
      pixel[1] = colour[1];
      pixel[2] = colour[2];
      pixel[3] = colour[3];
    }
    ++x;
  };
  size_t at = Header.PixelsAt;
  // Decoding stops when fewer than two bytes remain or every row has been ended.
  while (at + 1 < Size && y < Header.Height) {
    const uint8_t count = Data[at], value = Data[at + 1];
    at += 2;
    if (count > 0) {  // a run
      for (unsigned i = 0; i < count; ++i) {
        // RLE4 runs alternate the high and the low nibble: count 5 with value 0x12 gives indices
        // 1, 2, 1, 2, 1.
        put(Header.Bits == 8 ? value : static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15));
      }
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta: right and up
      // A delta needs two more bytes, the steps right and down the stored rows.
      if (at + 1 >= Size) break;
      x += Data[at];
      y += Data[at + 1];
      at += 2;
    } else {  // value pixels as they are, padded to 16 bits
      const size_t bytes = Header.Bits == 8 ? value : (value + 1u) / 2;
      for (unsigned i = 0; i < value; ++i) {
        const size_t byte = at + (Header.Bits == 8 ? i : i / 2);
        if (byte >= Size) break;
        put(Header.Bits == 8 ? Data[byte] : static_cast<uint8_t>(i % 2 == 0 ? Data[byte] >> 4 : Data[byte] & 15));
      }
      // Literal data is padded to an even byte count: RLE4 with value 5 uses 3 bytes and advances
      // 4.
      at += bytes + (bytes & 1);
    }
  }
}

}  // namespace v3ds
