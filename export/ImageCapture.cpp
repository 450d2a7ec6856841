// TImageCapture: the texture sink that keeps every uploaded picture.
#include "ImageCapture.h"

#include <cstring>

namespace {

// Only this format gives 4 channels; every other format is stored as 3-channel RGB.
constexpr uint16_t kFormatRgba = 0x1908;  // GL_RGBA

}  // namespace

// The capture installs itself as the sink and keeps the one it replaced. The destructor puts that
// one back, so nested captures must end in reverse order.
TImageCapture::TImageCapture() { Previous = SetTextureSink(this); }

TImageCapture::~TImageCapture() { SetTextureSink(Previous); }

uint32_t TImageCapture::Take(uint16_t Width, uint16_t Height, uint16_t Format, const uint8_t* Pixels,
                             size_t RowStride) {
  TCapturedImage image;
  image.Width = Width;
  image.Height = Height;
  image.Channels = Format == kFormatRgba ? 4 : 3;
  // Rows are copied one at a time to drop the stride's padding. A width of 0 copies nothing.
  const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(image.Channels);
  image.Pixels.resize(rowBytes * Height);
  for (size_t row = 0; row < Height && rowBytes > 0; ++row) {
    std::memcpy(image.Pixels.data() + row * rowBytes, Pixels + row * RowStride, rowBytes);
  }
  Images.push_back(std::move(image));
  // The name is the count after the push, so names start at 1 and 0 is never given.
  return static_cast<uint32_t>(Images.size());
}

const TCapturedImage* TImageCapture::Find(uint32_t Name) const {
  if (Name == 0 || Name > Images.size()) return nullptr;
  return &Images[Name - 1];
}
