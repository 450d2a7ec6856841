// The sample's texture maps: drawn procedurally and written as a 24-bit
// uncompressed BMP, a JPEG (libjpeg's compressor) and a run-length encoded
// 24-bit TGA (image type 10).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makesample {

// An RGB picture. Row 0 is the bottom row, texture row 0 (t = 0), as the
// viewer's readers hand pictures to OpenGL.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // Width * Height * 3, rows back to back

  TImage(int AWidth, int AHeight);
  uint8_t* At(int X, int Y) { return &Rgb[(static_cast<size_t>(Y) * Width + X) * 3]; }
  const uint8_t* At(int X, int Y) const { return &Rgb[(static_cast<size_t>(Y) * Width + X) * 3]; }
  void Set(int X, int Y, uint8_t R, uint8_t G, uint8_t B);
  void Fill(int X0, int Y0, int X1, int Y1, uint8_t R, uint8_t G, uint8_t B);  // [X0, X1) x [Y0, Y1)
};

// Hull plating: grey panels with seams, rivets, a red band and a hatch.
// 126 pixels wide, so that each BMP row of 378 bytes is padded to 380.
TImage DrawHullPanels();
// Canopy glass: deep blue with a sky gradient, a highlight and frame struts.
TImage DrawCanopy();
// Wing markings: yellow and dark chevron stripes on light grey, in long runs
// that run-length encoding packs well.
TImage DrawStripes();

// File writers; each returns the file's bytes.
std::vector<uint8_t> EncodeBmp24(const TImage& Image);
std::vector<uint8_t> EncodeJpeg(const TImage& Image, int Quality);
std::vector<uint8_t> EncodeTgaRle24(const TImage& Image);

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes);

}  // namespace makesample
