// The libjpeg side of the JPEG reader: the header and then the whole picture,
// decoded from a block of memory, with every libjpeg error caught. libjpeg
// never prints and never ends the program. Internal to the texture library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace textures {

struct TJpegState;

// One decompression; the destructor releases everything libjpeg holds.
class TJpegDecoder {
 public:
  TJpegDecoder();
  ~TJpegDecoder();
  TJpegDecoder(const TJpegDecoder&) = delete;
  TJpegDecoder& operator=(const TJpegDecoder&) = delete;

  // Parses the header of the JPEG in Data, which must stay in place until
  // the decoder is done with it. False, with Error() set, when libjpeg cannot
  // read the header or the picture is neither grey-scale nor colour (YCbCr
  // or RGB), the kinds that decode to red, green and blue.
  bool ReadHeader(const uint8_t* Data, size_t Size);
  // Full-size picture sides from the header.
  uint32_t Width() const;
  uint32_t Height() const;

  // Decodes the picture at full size into Rgba, Width() x Height() pixels of
  // red, green, blue and 255, the picture's bottom row first; grey-scale is
  // spread over red, green and blue. False, with Error() set, when the
  // picture data fails to decode, data that ends inside a scan included (a
  // missing end-of-image marker alone is no failure).
  bool Decode(uint8_t* Rgba);

  // libjpeg's text of the last failure.
  const std::string& Error() const { return LastError; }

 private:
  std::unique_ptr<TJpegState> State;
  std::string LastError;
};

}  // namespace textures
