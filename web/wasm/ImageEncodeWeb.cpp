// PNG encoding in the browser build, where no libpng is built for
// WebAssembly: stb_image_write's encoder (Debian's header-only stb), which
// compiles anywhere. The picture is turned as the desktop converter turns it.
#include "ImageEncode.h"

#include <stb_image_write.h>  // its code is compiled with tinygltf's

namespace {

void AppendToVector(void* Context, void* Data, int Size) {
  auto* out = static_cast<std::vector<uint8_t>*>(Context);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  out->insert(out->end(), bytes, bytes + Size);
}

}  // namespace

bool EncodePng(const TCapturedImage& Image, std::vector<uint8_t>& Png, std::string& Error) {
  Png.clear();
  if (Image.Width <= 0 || Image.Height <= 0) {
    Error = "the picture is empty (" + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) + ")";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Channels);
  if (Image.Pixels.size() < rowBytes * static_cast<size_t>(Image.Height)) {
    Error = "the picture holds fewer pixels than its size";
    return false;
  }
  // The last texture row becomes the picture's top row.
  std::vector<uint8_t> turned(rowBytes * static_cast<size_t>(Image.Height));
  for (size_t row = 0; row < static_cast<size_t>(Image.Height); ++row) {
    const uint8_t* from = Image.Pixels.data() + (static_cast<size_t>(Image.Height) - 1 - row) * rowBytes;
    std::copy(from, from + rowBytes, turned.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
  }
  if (stbi_write_png_to_func(AppendToVector, &Png, Image.Width, Image.Height, Image.Channels, turned.data(),
                             static_cast<int>(rowBytes)) == 0) {
    Png.clear();
    Error = "the picture could not be encoded";
    return false;
  }
  return true;
}

bool IsCompleteJpeg(const std::vector<uint8_t>& Bytes) {
  const size_t n = Bytes.size();
  return n >= 4 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[n - 2] == 0xFF && Bytes[n - 1] == 0xD9;
}
