// JPEG maps in the browser build: no libjpeg is built for WebAssembly, so the
// page's worker decodes every JPEG it is given with the browser's own decoder
// before the load, and hands the pixels over here, matched by the file's
// bytes. The header's sides still come from the file, as the reader expects.
#include "JpegDecode.h"

#include <emscripten.h>

#include <cstring>
#include <vector>

namespace {

// A picture the browser decoded: the file's bytes and its RGBA pixels, top row first.
struct TDecoded {
  std::vector<uint8_t> File;
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<uint8_t> Rgba;
};

std::vector<TDecoded>& Decoded() {
  static std::vector<TDecoded> pictures;
  return pictures;
}

}  // namespace

// Called by the worker once for each JPEG map before a conversion.
extern "C" EMSCRIPTEN_KEEPALIVE void v3dsweb_add_jpeg(const uint8_t* File, size_t FileSize, uint32_t Width,
                                                      uint32_t Height, const uint8_t* Rgba) {
  TDecoded picture;
  picture.File.assign(File, File + FileSize);
  picture.Width = Width;
  picture.Height = Height;
  picture.Rgba.assign(Rgba, Rgba + static_cast<size_t>(Width) * Height * 4);
  Decoded().push_back(std::move(picture));
}

extern "C" EMSCRIPTEN_KEEPALIVE void v3dsweb_clear_jpegs() { Decoded().clear(); }

namespace textures {

struct TJpegState {
  const TDecoded* Picture = nullptr;
};

TJpegDecoder::TJpegDecoder() : State(std::make_unique<TJpegState>()) {}
TJpegDecoder::~TJpegDecoder() = default;

bool TJpegDecoder::ReadHeader(const uint8_t* Data, size_t Size) {
  State->Picture = nullptr;
  for (const TDecoded& picture : Decoded()) {
    if (picture.File.size() == Size && std::memcmp(picture.File.data(), Data, Size) == 0) {
      State->Picture = &picture;
      return true;
    }
  }
  LastError = "the browser could not decode this JPEG file";
  return false;
}

uint32_t TJpegDecoder::Width() const { return State->Picture != nullptr ? State->Picture->Width : 0; }
uint32_t TJpegDecoder::Height() const { return State->Picture != nullptr ? State->Picture->Height : 0; }
// The reader's bound on pixels for the file's size applies as to any
// Huffman-coded file.
bool TJpegDecoder::ArithmeticCoded() const { return false; }
uint64_t TJpegDecoder::MemoryLimit() const { return 0; }

bool TJpegDecoder::Decode(uint8_t* Rgba) {
  const TDecoded* picture = State->Picture;
  if (picture == nullptr) {
    LastError = "no picture";
    return false;
  }
  // The reader wants the bottom row first.
  const size_t row = static_cast<size_t>(picture->Width) * 4;
  for (uint32_t y = 0; y < picture->Height; ++y) {
    std::memcpy(Rgba + y * row, picture->Rgba.data() + (picture->Height - 1 - y) * row, row);
  }
  return true;
}

}  // namespace textures
