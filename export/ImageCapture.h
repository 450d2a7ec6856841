// Keeps the pictures a model load hands to the texture upload, so that a
// converter can write them into another file. While a TImageCapture exists it
// is the texture library's sink: no OpenGL call is made for textures, and the
// names handed back are 1, 2, 3... in upload order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TextureSink.h"

// A picture as the texture would hold it: rows packed tight, texture row 0
// (the bottom of the picture as drawn) first.
struct TCapturedImage {
  int Width = 0;
  int Height = 0;
  int Channels = 3;  // 3: RGB, 4: RGBA
  std::vector<uint8_t> Pixels;
};

class TImageCapture : public TTextureSink {
 public:
  TImageCapture();
  ~TImageCapture() override;
  TImageCapture(const TImageCapture&) = delete;
  TImageCapture& operator=(const TImageCapture&) = delete;

  uint32_t Take(uint16_t Width, uint16_t Height, uint16_t Format, const uint8_t* Pixels, size_t RowStride) override;
  // The picture uploaded under Name; nullptr for names this capture never gave.
  const TCapturedImage* Find(uint32_t Name) const;

 private:
  std::vector<TCapturedImage> Images;  // name = index + 1
  TTextureSink* Previous = nullptr;
};
