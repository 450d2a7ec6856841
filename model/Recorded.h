// What the loader records of a file beside the fields it draws with: the
// parts of materials and meshes that those fields leave out (colours and
// percentages by the type their chunk states, two-sided materials, texture map
// parameters, every material group with its faces, smoothing groups, local
// axes). Nothing in this library reads them; layers above it (the authored
// scene, the inspection tool) do. Every record holds only what the bytes
// behind it supplied.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MaterialExtras.h"
#include "Vectors.h"

// Text as the layers above read it: up to its first NUL. Some exporters write
// fixed-size name fields, the name, a NUL and filler bytes; the text chunks
// of the loader keep the filler.
inline std::string TextBeforeNul(const std::string& Text) { return Text.substr(0, Text.find('\0')); }

struct TMaterialRecord {
  // Copied from the material's own fields when the load ends, each up to its
  // first NUL.
  std::string Name;
  std::string TextureFile;
  bool HasTexture = false;
  uint32_t TextureId = 0;  // not owned
  // Colours by their nested chunk's type: floats (0x0010, 0x0013) as floats,
  // bytes (0x0011, 0x0012) as the material's own colours are made. A colour
  // chunk with neither keeps the material's own value; no chunk, (0, 0, 0, 0).
  TRGBAColor Ambient, Diffuse, Specular;
  // 128 - p * 1.28 and 1 - p / 100, with p a 16-bit (0x0030) or float
  // (0x0031) percentage; 0 where the material has no such chunk.
  float Shininess = 0.0f;
  float Transparency = 0.0f;
  bool HasShininess = false;
  bool HasTransparency = false;
  bool TwoSided = false;
  // The texture map (0xA200) and its parameters as stored.
  bool HasMap = false;
  uint16_t Tiling = 0;
  float UScale = 1.0f, VScale = 1.0f, UOffset = 0.0f, VOffset = 0.0f;
  float Rotation = 0.0f;  // degrees
  // Every other map, self-illumination, wire and shading.
  TMaterialExtras Extras;
};

// One material group of a face list: the name it gives and the faces it lists,
// in file order.
struct TMaterialGroup {
  std::string Name;
  std::vector<uint16_t> Faces;
};

// The object's local axes (0x4160) as a 4 x 4 column-major matrix in the
// file's Z-up coordinates: X, Y and Z axes, then the origin.
using TAxesMatrix = std::array<float, 16>;
inline constexpr TAxesMatrix kIdentityAxes = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
