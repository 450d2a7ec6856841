// The pictures a glTF file carries: PNG made from a captured texture, or the
// bytes of a JPEG file kept as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageCapture.h"

struct TEncodedImage {
  std::string MimeType;  // "image/png" or "image/jpeg"
  std::vector<uint8_t> Bytes;
};

// The picture as a PNG, its top row being the texture's last row, so that
// glTF's texture coordinate (0, 0), the picture's top left corner, shows what
// the texture holds at (0, 1). False (Error says why) for an empty picture or
// when libpng fails.
bool EncodePng(const TCapturedImage& Image, std::vector<uint8_t>& Png, std::string& Error);

// The same from rows Stride bytes apart from Top, the picture's top row
// (Stride may be negative), read where they lie: no copy of the picture.
bool EncodePngRows(const uint8_t* Top, std::ptrdiff_t Stride, int Width, int Height, int Channels,
                   std::vector<uint8_t>& Png, std::string& Error);

// True when Bytes look like a whole baseline or progressive JPEG file that a
// browser decodes: the start-of-image marker first, the end-of-image marker
// last. Files the texture reader accepted without their end marker fail this
// and go into the glTF file as PNG instead.
bool IsCompleteJpeg(const std::vector<uint8_t>& Bytes);
