// Map decoding for the headless library.
#include "MapDecode.h"

#include <sys/mman.h>  // Required for: madvise()
#include <unistd.h>    // Required for: sysconf()

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "AsciiCase.h"
#include "BmpRle.h"
#if V3DS_HAVE_JPEG
#include "JpegDecode.h"
#endif

extern "C" {
#include <stb_image.h>
}

namespace v3ds {

namespace {

enum class TFormat { Jpeg, Png, Bmp, Tga, Gif, Dds, Unknown };

bool StartsWith(const uint8_t* Data, size_t Size, const char* Signature, size_t Length) {
  return Size >= Length && std::memcmp(Data, Signature, Length) == 0;
}

bool EndsWithTga(const std::string& Name) {
  return Name.size() >= 4 && SameIgnoringAsciiCase(Name.substr(Name.size() - 4), ".tga");
}

// The signatures are tried before the name, so a file named "wood.tga" that starts like a PNG is
// read as a PNG. TGA is chosen only by a ".tga" ending (any letter case), and only when no
// signature matched. Data shorter than a signature never matches it.
TFormat FormatOf(const uint8_t* Data, size_t Size, const std::string& Name) {
  if (StartsWith(Data, Size, "\xFF\xD8\xFF", 3)) return TFormat::Jpeg;
  if (StartsWith(Data, Size, "\x89PNG", 4)) return TFormat::Png;
  if (StartsWith(Data, Size, "BM", 2)) return TFormat::Bmp;
  if (StartsWith(Data, Size, "GIF8", 4)) return TFormat::Gif;
  if (StartsWith(Data, Size, "DDS ", 4)) return TFormat::Dds;
  if (EndsWithTga(Name)) return TFormat::Tga;
  return TFormat::Unknown;
}

// DDS and Unknown both give an empty MimeType.
const char* MimeOf(TFormat Format) {
  switch (Format) {
    case TFormat::Jpeg: return "image/jpeg";
    case TFormat::Png: return "image/png";
    case TFormat::Bmp: return "image/bmp";
    case TFormat::Tga: return "image/x-tga";
    case TFormat::Gif: return "image/gif";
    default: return "";
  }
}

// Takes Width x Height RGBA pixels off the budget, or says why it cannot.
bool Take(uint64_t Width, uint64_t Height, uint64_t& BudgetLeft, std::string& Why) {
  // For example, 1024 x 512 takes 2,097,152 bytes. A refused picture takes nothing, so later maps
  // may still fit in the budget it leaves.
  const uint64_t bytes = Width * Height * 4;  // sides come from 32-bit fields: no overflow
  if (Width == 0 || Height == 0) {
    Why = "the picture has no pixels";
    return false;
  }
  if (bytes > BudgetLeft) {
    Why = "the picture (" + std::to_string(Width) + " x " + std::to_string(Height) +
          ") is larger than the load's picture budget allows";
    return false;
  }
  BudgetLeft -= bytes;
  return true;
}

#if V3DS_HAVE_JPEG
bool DecodeJpeg(const uint8_t* Data, size_t Size, uint64_t& BudgetLeft, TImage& Image, std::string& Why) {
  textures::TJpegDecoder decoder;
  // The header alone gives the size, so the budget is charged before the RGBA array is allocated.
  if (!decoder.ReadHeader(Data, Size)) {
    Why = decoder.Error();
    return false;
  }
  if (!Take(decoder.Width(), decoder.Height(), BudgetLeft, Why)) return false;
  const size_t row = static_cast<size_t>(decoder.Width()) * 4;
  std::vector<uint8_t> rgba(row * decoder.Height());
  if (!decoder.Decode(rgba.data())) {
    Why = decoder.Error();
    return false;
  }
  // The decoder hands the bottom row first; the scene's rows go top down.
  std::vector<uint8_t> swap(row);
  // With one row, bottom starts at 0 and nothing is swapped. Height 0 never reaches here, because
  // Take refused it, so Height() - 1 cannot wrap.
  for (size_t top = 0, bottom = decoder.Height() - 1; top < bottom; ++top, --bottom) {
    std::memcpy(swap.data(), rgba.data() + top * row, row);
    std::memcpy(rgba.data() + top * row, rgba.data() + bottom * row, row);
    std::memcpy(rgba.data() + bottom * row, swap.data(), row);
  }
  Image.Width = decoder.Width();
  Image.Height = decoder.Height();
  Image.Rgba = std::move(rgba);
  return true;
}
#endif

bool DecodeRle(const uint8_t* Data, size_t Size, uint64_t& BudgetLeft, TImage& Image, std::string& Why) {
  TBmpRleHeader header;
  if (!ReadBmpRleHeader(Data, Size, header, Why)) return false;
  // BmpRle's header gives the sides, and they are charged before DecodeBmpRle fills Image.Rgba.
  if (!Take(header.Width, header.Height, BudgetLeft, Why)) return false;
  DecodeBmpRle(Data, Size, header, Image.Rgba);
  Image.Width = header.Width;
  Image.Height = header.Height;
  return true;
}

// Copies stb's Bytes of pixels into To without both whole copies being held
// at once: a picture as large as the budget allows (a few kilobytes of a
// run-length TGA can claim 1 GiB) would otherwise take twice the budget.
// After each stretch is copied, its pages of stb's buffer go back to the
// system; the buffer itself is freed by the caller right after.
void MovePixels(stbi_uc* Pixels, size_t Bytes, std::vector<uint8_t>& To) {
  // With 4096-byte pages, a 40 MiB picture is copied as 16, 16 and 8 MiB. Pages go back only after
  // a full 16 MiB stretch, and only pages lying wholly inside the buffer and wholly copied. The
  // last short stretch's pages stay until stbi_image_free.
  constexpr size_t kStretch = size_t{16} << 20;
  To.reserve(Bytes);
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(Pixels);
  uintptr_t released = (begin + page - 1) & ~(page - 1);  // the buffer's first whole page
  for (size_t at = 0; at < Bytes; at += kStretch) {
    const size_t count = std::min(kStretch, Bytes - at);
    To.insert(To.end(), Pixels + at, Pixels + at + count);
    // Rounding down keeps a page that straddles into the next stretch, since its tail has not been
    // copied yet.
    const uintptr_t copied = (begin + at + count) & ~(page - 1);  // whole pages only
    if (count == kStretch && copied > released) {
      ::madvise(reinterpret_cast<void*>(released), copied - released, MADV_DONTNEED);
      released = copied;
    }
  }
}

bool DecodeStb(const uint8_t* Data, size_t Size, uint64_t& BudgetLeft, TImage& Image, std::string& Why) {
  // stb takes the length as an int, so a longer buffer could not be passed to it.
  if (Size > static_cast<size_t>(INT_MAX)) {
    Why = "the file is too large";
    return false;
  }
  const int length = static_cast<int>(Size);
  int width = 0, height = 0, channels = 0;
  // stbi_info reads only the header, so the size is held against the budget before stb allocates
  // any pixels.
  if (stbi_info_from_memory(Data, length, &width, &height, &channels) == 0) {
    Why = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "not a picture";
    return false;
  }
  if (width <= 0 || height <= 0) {
    Why = "the picture has no pixels";
    return false;
  }
  if (!Take(static_cast<uint64_t>(width), static_cast<uint64_t>(height), BudgetLeft, Why)) return false;
  // Asking for 4 channels makes stb return RGBA whatever the file holds. The file's own channel
  // count lands in channels and is not used.
  stbi_uc* pixels = stbi_load_from_memory(Data, length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    Why = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "the picture cannot be decoded";
    return false;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  // If copying throws (for example, bad_alloc from reserve), stb's buffer is freed before the
  // exception goes on to Guarded, which turns it into a result.
  try {
    MovePixels(pixels, bytes, Image.Rgba);
  } catch (...) {
    stbi_image_free(pixels);
    throw;
  }
  stbi_image_free(pixels);
  Image.Width = static_cast<uint32_t>(width);
  Image.Height = static_cast<uint32_t>(height);
  return true;
}

}  // namespace

bool DecodeMap(const uint8_t* Data, size_t Size, bool Decode, uint64_t& BudgetLeft, TImage& Image, std::string& Why) {
  // ReadMaps reads an empty Why after a false return as "not asked to decode" and gives no warning
  // for it.
  Why.clear();
  const TFormat format = FormatOf(Data, Size, Image.Name);
  Image.MimeType = MimeOf(format);
  // A JPEG's bytes are kept encoded even when decoding is off or fails.
  if (format == TFormat::Jpeg) Image.Encoded.assign(Data, Data + Size);
  // Format and MimeType are already set here, and an empty Why marks this return.
  if (!Decode) return false;
  switch (format) {
    case TFormat::Jpeg:
#if V3DS_HAVE_JPEG
      return DecodeJpeg(Data, Size, BudgetLeft, Image, Why);
#else
      Why = "this build of the library decodes no JPEG";
      return false;
#endif
    case TFormat::Gif:
      Why = "GIF pictures are not read";
      return false;
    case TFormat::Dds:
      Why = "DDS pictures are not read";
      return false;
    case TFormat::Bmp:
      // IsBmpRle sends run-length BMPs to BmpRle; every other BMP goes through stb.
      if (IsBmpRle(Data, Size)) return DecodeRle(Data, Size, BudgetLeft, Image, Why);
      return DecodeStb(Data, Size, BudgetLeft, Image, Why);
    case TFormat::Png:
    case TFormat::Tga:
      return DecodeStb(Data, Size, BudgetLeft, Image, Why);
    case TFormat::Unknown:
      break;
  }
  // Only Unknown reaches here; every other case returns inside the switch.
  Why = "not a picture of a format the library reads (JPEG, PNG, BMP, TGA)";
  return false;
}

}  // namespace v3ds
