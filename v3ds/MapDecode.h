// Turning a map's bytes into RGBA rows: JPEG through libjpeg (when built with
// it), BMP's RLE compressions through BmpRle, PNG, BMP and TGA through stb.
// Every picture's size is taken from its header and held against the load's
// picture budget before anything of that size is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer3ds/v3ds.hpp"

namespace v3ds {

// The map's type by its first bytes (and its name's ending for TGA, which
// has no signature); sets Image.MimeType and, for a JPEG, Image.Encoded.
// Then, when Decode is set, decodes it into Image.Width, Height and Rgba,
// taking its size off BudgetLeft. False with Why when the picture was not
// decoded (Why is empty when Decode was not set).
bool DecodeMap(const uint8_t* Data, size_t Size, bool Decode, uint64_t& BudgetLeft, TImage& Image, std::string& Why);

}  // namespace v3ds
