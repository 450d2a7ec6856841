// PNG encoding in memory (the encoder itself in PngWrite.h), and the JPEG
// completeness check.
#include "ImageEncode.h"

#include "PngWrite.h"

// Png is empty on every failure. Size and channel count are checked before WritePng sees the rows.
bool EncodePngRows(const uint8_t* Top, std::ptrdiff_t Stride, int Width, int Height, int Channels,
                   std::vector<uint8_t>& Png, std::string& Error) {
  Png.clear();
  if (Width <= 0 || Height <= 0) {
    Error = "the picture is empty (" + std::to_string(Width) + " x " + std::to_string(Height) + ")";
    return false;
  }
  if (Channels != 3 && Channels != 4) {
    Error = "the picture has " + std::to_string(Channels) + " channels";
    return false;
  }
  if (!WritePng(Top, Stride, Width, Height, Channels, Png, Error)) {
    // This clears whatever partial output WritePng left behind.
    Png.clear();
    return false;
  }
  return true;
}

bool EncodePng(const TCapturedImage& Image, std::vector<uint8_t>& Png, std::string& Error) {
  if (Image.Width > 0 && Image.Height > 0 && (Image.Channels == 3 || Image.Channels == 4)) {
    const size_t rowBytes = static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Channels);
    // Dividing avoids overflowing rowBytes * Height. For example, 4 x 2 RGB gives rowBytes 12 and
    // needs at least 24 bytes.
    if (Image.Pixels.size() / rowBytes < static_cast<size_t>(Image.Height)) {
      Png.clear();
      Error = "the picture holds fewer pixels than its size";
      return false;
    }
    // The last texture row becomes the picture's top row.
    const uint8_t* top = Image.Pixels.data() + (static_cast<size_t>(Image.Height) - 1) * rowBytes;
    return EncodePngRows(top, -static_cast<std::ptrdiff_t>(rowBytes), Image.Width, Image.Height, Image.Channels, Png,
                         Error);
  }
  // An invalid image goes through EncodePngRows only so that it produces its error message.
  return EncodePngRows(nullptr, 0, Image.Width, Image.Height, Image.Channels, Png, Error);
}

bool IsCompleteJpeg(const std::vector<uint8_t>& Bytes) {
  const size_t n = Bytes.size();
  // Requiring at least 4 bytes keeps the start marker and the end marker from overlapping.
  return n >= 4 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[n - 2] == 0xFF && Bytes[n - 1] == 0xD9;
}
