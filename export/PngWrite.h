// The PNG encoder under EncodePng: libpng where the build has it
// (PngWriteLibpng.cpp), stb_image_write where it has not (PngWriteStb.cpp,
// the browser build). Both take the picture as rows Stride bytes apart from
// Top, its top row; Stride may be negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool WritePng(const uint8_t* Top, std::ptrdiff_t Stride, int Width, int Height, int Channels, std::vector<uint8_t>& Png,
              std::string& Error);
