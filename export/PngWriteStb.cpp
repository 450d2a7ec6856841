// PNG encoding through stb_image_write (Debian's header-only stb), for builds
// without libpng: the browser's has no libpng built for WebAssembly, and its
// own encoder is not reachable from inside the module.
#include <climits>

#include "PngWrite.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

void AppendToVector(void* Context, void* Data, int Size) {
  auto* out = static_cast<std::vector<uint8_t>*>(Context);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  out->insert(out->end(), bytes, bytes + Size);
}

}  // namespace

bool WritePng(const uint8_t* Top, std::ptrdiff_t Stride, int Width, int Height, int Channels, std::vector<uint8_t>& Png,
              std::string& Error) {
  // stb counts in int: a row (and the stride) must fit one.
  if (Stride > INT_MAX || Stride < -INT_MAX) {
    Error = "the picture is too wide to encode";
    return false;
  }
  if (stbi_write_png_to_func(AppendToVector, &Png, Width, Height, Channels, Top, static_cast<int>(Stride)) == 0) {
    Error = "the picture could not be encoded";
    return false;
  }
  return true;
}
