// Byte fixtures for the headless library's tests: models written with the
// chunk writer, and small pictures of each kind a map may be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ChunkWriter.h"
#include "viewer3ds/v3ds.hpp"

namespace v3dsfixtures {

using namespace chunkwriter;

inline Bytes Material(const std::string& Name, std::initializer_list<Bytes> Children) {
  Bytes data = Chunk(0xA000, Str(Name));
  for (const Bytes& child : Children) Append(data, child);
  return Chunk(0xAFFF, data);
}
inline Bytes Diffuse(uint8_t R, uint8_t G, uint8_t B) { return Chunk(0xA020, {Color24(R, G, B)}); }
inline Bytes Transparency(uint16_t P) { return Chunk(0xA050, {PercentInt(P)}); }
inline Bytes Map(const std::string& FileName) { return Chunk(0xA200, {Chunk(0xA300, Str(FileName))}); }
// One object: a triangle (or more), its faces in groups of Groups.
inline Bytes Triangles(const std::string& Name, const std::vector<uint16_t>& Faces,
                       std::initializer_list<Bytes> Groups = {}) {
  return NamedObject(Name, {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), FaceList(Faces, Groups)})});
}
// A model whose materials name the maps given, one triangle each.
inline Bytes ModelNaming(const std::vector<std::string>& Maps) {
  Bytes editor = Chunk(0x3D3E, U32(3));
  std::vector<uint16_t> faces;
  Bytes groups;
  for (size_t i = 0; i < Maps.size(); ++i) {
    Append(editor, Material("M" + std::to_string(i), {Diffuse(200, 100, 50), Map(Maps[i])}));
  }
  Bytes faceData = U16(static_cast<uint16_t>(Maps.size()));
  for (size_t i = 0; i < Maps.size(); ++i) Append(faceData, Cat({U16(0), U16(1), U16(2), U16(7)}));
  for (size_t i = 0; i < Maps.size(); ++i) {
    Append(faceData, MaterialGroup("M" + std::to_string(i), {static_cast<uint16_t>(i)}));
  }
  Append(editor, NamedObject("Mapped", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), Chunk(0x4120, faceData)})}));
  return Chunk(0x4D4D, Cat({Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)}));
}

// A 2 x 2 RGBA PNG: top row red, green; bottom row blue, white at alpha 128.
inline Bytes Png2x2() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x13, 0x49,
          0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x0C, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49,
          0x49, 0x09, 0x78, 0x28, 0xA0, 0xDB, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

// A BMP of Bits (4 or 8) with RLE compression: a palette of Colours (BGR)
// and the coded pixels as given.
inline Bytes RleBmp(int32_t Width, int32_t Height, int Bits, const std::vector<std::vector<uint8_t>>& Colours,
                    const Bytes& Coded) {
  Bytes palette;
  for (const auto& bgr : Colours) Append(palette, Bytes{bgr[0], bgr[1], bgr[2], 0});
  const uint32_t pixelsAt = 14 + 40 + static_cast<uint32_t>(palette.size());
  return Cat({Raw("BM"), U32(pixelsAt + static_cast<uint32_t>(Coded.size())), U32(0), U32(pixelsAt), U32(40),
              U32(static_cast<uint32_t>(Width)), U32(static_cast<uint32_t>(Height)), U16(1), U16(static_cast<uint16_t>(Bits)),
              U32(Bits == 8 ? 1 : 2), U32(static_cast<uint32_t>(Coded.size())), U32(2835), U32(2835),
              U32(static_cast<uint32_t>(Colours.size())), U32(0), palette, Coded});
}

// An uncompressed 24-bit TGA, Width x Height, pixels (BGR) in stored order;
// TopLeft sets the origin bit.
inline Bytes Tga24(uint16_t Width, uint16_t Height, bool TopLeft, const Bytes& Bgr) {
  return Cat({Bytes{0, 0, 2}, Bytes(5, 0), U16(0), U16(0), U16(Width), U16(Height), Bytes{24, static_cast<uint8_t>(TopLeft ? 0x20 : 0)},
              Bgr});
}

// The RGBA of pixel (X, Y), Y from the top.
inline std::vector<uint8_t> Pixel(const v3ds::TImage& Image, uint32_t X, uint32_t Y) {
  const size_t at = (static_cast<size_t>(Y) * Image.Width + X) * 4;
  return {Image.Rgba[at], Image.Rgba[at + 1], Image.Rgba[at + 2], Image.Rgba[at + 3]};
}

}  // namespace v3dsfixtures
