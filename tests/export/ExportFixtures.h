// Byte fixtures of the converter's tests: models with every kind of material
// and map the loader knows, and the small pictures their maps name.
#pragma once

#include <string>
#include <vector>

#include "ChunkWriter.h"

namespace exportfixtures {

using namespace chunkwriter;

// A 24-bit BMP of Width x Height whose rows are given top row first as RGB.
inline Bytes Bmp(int Width, int Height, const std::vector<uint8_t>& TopDownRgb) {
  const int rowBytes = (Width * 3 + 3) / 4 * 4;
  Bytes pixels;
  for (int row = Height - 1; row >= 0; --row) {  // BMP rows run bottom up
    for (int x = 0; x < Width; ++x) {
      const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3;
      Append(pixels, Bytes{TopDownRgb[at + 2], TopDownRgb[at + 1], TopDownRgb[at]});
    }
    pixels.resize(pixels.size() + static_cast<size_t>(rowBytes - Width * 3), 0);
  }
  return Cat({Raw("BM"), U32(static_cast<uint32_t>(54 + pixels.size())), U32(0), U32(54), U32(40),
              U32(static_cast<uint32_t>(Width)), U32(static_cast<uint32_t>(Height)), U16(1), U16(24), U32(0),
              U32(static_cast<uint32_t>(pixels.size())), U32(2835), U32(2835), U32(0), U32(0), pixels});
}

// An uncompressed 32-bit TGA, bottom-left origin, rows given bottom row first as RGBA.
inline Bytes Tga32(int Width, int Height, const std::vector<uint8_t>& BottomUpRgba) {
  Bytes out = Cat({U8(0), U8(0), U8(2), U16(0), U16(0), U8(0), U16(0), U16(0), U16(static_cast<uint16_t>(Width)),
                   U16(static_cast<uint16_t>(Height)), U8(32), U8(8)});
  for (size_t i = 0; i + 3 < BottomUpRgba.size(); i += 4) {
    Append(out, Bytes{BottomUpRgba[i + 2], BottomUpRgba[i + 1], BottomUpRgba[i], BottomUpRgba[i + 3]});
  }
  return out;
}

inline Bytes Material(const std::string& Name, std::initializer_list<Bytes> Children) {
  Bytes data = Chunk(0xA000, Str(Name));
  for (const Bytes& child : Children) Append(data, child);
  return Chunk(0xAFFF, data);
}
inline Bytes Diffuse(uint8_t R, uint8_t G, uint8_t B) { return Chunk(0xA020, {Color24(R, G, B)}); }
inline Bytes Map(std::initializer_list<Bytes> Children) { return Chunk(0xA200, Children); }
inline Bytes MapFile(const std::string& Name) { return Chunk(0xA300, Str(Name)); }

// A quad of two triangles at height Y in the material Material, with texture
// coordinates unless Textured is false.
inline Bytes Quad(const std::string& Name, float Y, const std::string& Material, bool TexCoords = true) {
  Bytes mesh = Cat({VertexList({0, 0, Y, 1, 0, Y, 1, 1, Y, 0, 1, Y}),
                    FaceList({0, 1, 2, 0, 2, 3}, {MaterialGroup(Material, {0, 1})})});
  if (TexCoords) Append(mesh, TexCoordList({0, 0, 1, 0, 1, 1, 0, 1}));
  return NamedObject(Name, {Chunk(0x4100, mesh)});
}

}  // namespace exportfixtures
