// The parts of a material recorded beside its texture map: every other map
// with its parameters, the self-illumination percentage, wire and shading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TExtraMap {
  uint16_t Kind = 0;  // the map chunk's ID: 0xA204 specular, 0xA210 opacity, 0xA220 reflection,
                      // 0xA230 bump, 0xA33C shininess, 0xA33D self-illumination
  std::string File;
  bool HasPercent = false;
  float Percent = 0.0f;  // the map's strength, 0..100
  uint16_t Tiling = 0;
  float UScale = 1.0f, VScale = 1.0f, UOffset = 0.0f, VOffset = 0.0f;
  float Rotation = 0.0f;  // degrees
};

struct TMaterialExtras {
  std::vector<TExtraMap> Maps;  // in file order
  bool HasSelfIllum = false;
  float SelfIllum = 0.0f;  // percent
  bool Wire = false;
  bool HasShading = false;
  uint16_t Shading = 0;  // 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal
};
