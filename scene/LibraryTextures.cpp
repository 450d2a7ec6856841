// TLibraryTextures: the library's decoded pictures uploaded as the viewer's
// textures are.
#include "LibraryTextures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Slashes.h"
#include "Textures.h"

namespace {

bool Opaque(const v3ds::TImage& Image) {
  for (size_t i = 3; i < Image.Rgba.size(); i += 4) {
    if (Image.Rgba[i] != 255) return false;
  }
  return true;
}

// The picture as the viewer's readers hand it to OpenGL: texture row 0 the
// bottom of the picture, rows packed to 4 bytes; RGB where every pixel is
// opaque. 0 when it cannot be a texture (OpenGL 1.1's sides are 16-bit here,
// and the upload refuses pictures past its bound).
uint32_t Upload(const v3ds::TImage& Image) {
  if (Image.Width == 0 || Image.Height == 0 || Image.Width > std::numeric_limits<uint16_t>::max() ||
      Image.Height > std::numeric_limits<uint16_t>::max() ||
      Image.Rgba.size() != static_cast<size_t>(Image.Width) * Image.Height * 4) {
    return 0;
  }
  const bool opaque = Opaque(Image);
  const size_t channels = opaque ? 3 : 4, width = Image.Width, height = Image.Height;
  const size_t row = (width * channels + 3) / 4 * 4;
  std::vector<uint8_t> pixels(row * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* from = Image.Rgba.data() + width * 4 * (height - 1 - y);
    uint8_t* to = pixels.data() + row * y;
    if (!opaque) {
      std::memcpy(to, from, width * 4);
      continue;
    }
    for (size_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  return UploadTexture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), opaque ? GL_RGB : GL_RGBA,
                       pixels.data());
}

}  // namespace

TLibraryTextures::TLibraryTextures(const v3ds::TScene& Scene) : Source(Scene) {}

TLibraryTextures::~TLibraryTextures() {
  for (const auto& [name, texture] : Made) {
    if (texture != 0) glDeleteTextures(1, &texture);
  }
}

bool TLibraryTextures::Load(const std::string& FileName, uint32_t& TextureId) {
  const std::string key = WithSlashes(FileName);
  auto made = Made.find(key);
  if (made == Made.end()) {
    uint32_t texture = 0;
    for (const v3ds::TImage& image : Source.Images) {
      if (image.Width > 0 && WithSlashes(image.Name) == key) {
        texture = Upload(image);
        break;
      }
    }
    made = Made.emplace(key, texture).first;
  }
  if (made->second == 0) return false;
  TextureId = made->second;
  return true;
}
