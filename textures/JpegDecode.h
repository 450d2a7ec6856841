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
  // read the header or the picture is of a colour space that is not turned
  // into red, green and blue here: grey-scale, YCbCr, RGB, CMYK and YCCK are.
  bool ReadHeader(const uint8_t* Data, size_t Size);
  // Full-size picture sides from the header.
  uint32_t Width() const;
  uint32_t Height() const;
  // Whether the picture data is arithmetic-coded (else Huffman-coded).
  bool ArithmeticCoded() const;
  // libjpeg's memory limit for this decompression (its max_memory_to_use,
  // which the JPEGMEM environment variable sets); 0 when there is none.
  uint64_t MemoryLimit() const;

  // Decodes the picture at full size into Rgba, Width() x Height() pixels of
  // red, green, blue and 255, the picture's bottom row first; grey-scale is
  // spread over red, green and blue, CMYK and YCCK are turned into red,
  // green and blue (inverted inks when the file has Adobe's segment). False, with Error() set, when the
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
