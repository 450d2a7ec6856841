// Writing a picture read back from OpenGL as a PNG file, and reading a PNG
// back for the tests and the frame comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGB picture, rows from the top down.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 3 bytes
};

// Writes Width x Height RGB pixels whose rows run from the bottom up, as
// glReadPixels delivers them, to Path as a PNG whose rows run from the top
// down, whole or not at all (batch::WriteFileWhole). On failure nothing is
// left at Path and Error says why.
bool WritePngFromBottomUp(const std::string& Path, int Width, int Height, const uint8_t* Pixels,
                          std::string& Error);
// The same for Channels 3 (RGB) or 4 (RGBA, not premultiplied).
bool WritePngFromBottomUp(const std::string& Path, int Width, int Height, int Channels, const uint8_t* Pixels,
                          std::string& Error);

// Reads any PNG as 8-bit RGB (alpha dropped); false with Error on failure.
bool ReadPng(const std::string& Path, TRgbImage& Image, std::string& Error);
// An 8-bit RGBA picture, rows from the top down.
struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 4 bytes, not premultiplied
};
// Reads any PNG as 8-bit RGBA (opaque where it has no alpha).
bool ReadPng(const std::string& Path, TRgbaImage& Image, std::string& Error);
