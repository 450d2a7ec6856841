// PNG encoding in memory (the encoder itself in PngWrite.h), and the JPEG
// completeness check.
#include "ImageEncode.h"

#include "PngWrite.h"

bool EncodePng(const TCapturedImage& Image, std::vector<uint8_t>& Png, std::string& Error) {
  Png.clear();
  if (Image.Width <= 0 || Image.Height <= 0) {
    Error = "the picture is empty (" + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) + ")";
    return false;
  }
  if (Image.Channels != 3 && Image.Channels != 4) {
    Error = "the picture has " + std::to_string(Image.Channels) + " channels";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Channels);
  if (Image.Pixels.size() / rowBytes < static_cast<size_t>(Image.Height)) {
    Error = "the picture holds fewer pixels than its size";
    return false;
  }
  // The last texture row becomes the picture's top row.
  const uint8_t* top = Image.Pixels.data() + (static_cast<size_t>(Image.Height) - 1) * rowBytes;
  if (!WritePng(top, -static_cast<std::ptrdiff_t>(rowBytes), Image.Width, Image.Height, Image.Channels, Png, Error)) {
    Png.clear();
    return false;
  }
  return true;
}

bool IsCompleteJpeg(const std::vector<uint8_t>& Bytes) {
  const size_t n = Bytes.size();
  return n >= 4 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[n - 2] == 0xFF && Bytes[n - 1] == 0xD9;
}
