// The smallest picture the texture readers take, for tests that need a
// texture map to load: a 1 x 1 24-bit BMP.
#pragma once

#include "ChunkWriter.h"

// Its one pixel is red 0x30, green 0x20, blue 0x10 (stored blue first).
inline chunkwriter::Bytes TinyBmp() {
  using namespace chunkwriter;
  return Cat({Raw("BM"), U32(58), U32(0), U32(54), U32(40), U32(1), U32(1), U16(1), U16(24), U32(0), U32(4),
              U32(2835), U32(2835), U32(0), U32(0), Bytes{0x10, 0x20, 0x30, 0x00}});
}
