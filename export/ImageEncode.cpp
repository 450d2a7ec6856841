// PNG encoding in memory through libpng, and the JPEG completeness check.
#include "ImageEncode.h"

#include <png.h>

#include <csetjmp>

namespace {

void AppendToVector(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  out->insert(out->end(), Data, Data + Length);
}

void NoFlush(png_structp) {}

// libpng's errors leave through longjmp; this function holds nothing that
// needs a destructor, so no C++ frame is skipped.
bool WriteRows(png_structp Png, png_infop Info, const TCapturedImage& Image, png_bytep* Rows) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Image.Width), static_cast<png_uint_32>(Image.Height), 8,
               Image.Channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(Png, 6);
  png_write_info(Png, Info);
  png_write_image(Png, Rows);
  png_write_end(Png, nullptr);
  return true;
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
  std::vector<png_bytep> rows(static_cast<size_t>(Image.Height));
  for (size_t row = 0; row < rows.size(); ++row) {
    // The last texture row becomes the picture's top row.
    rows[row] = const_cast<png_bytep>(Image.Pixels.data() + (rows.size() - 1 - row) * rowBytes);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    Error = "libpng could not start";
    return false;
  }
  png_set_write_fn(png, &Png, AppendToVector, NoFlush);
  const bool written = WriteRows(png, info, Image, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!written) {
    Png.clear();
    Error = "libpng could not encode the picture";
  }
  return written;
}

bool IsCompleteJpeg(const std::vector<uint8_t>& Bytes) {
  const size_t n = Bytes.size();
  return n >= 4 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[n - 2] == 0xFF && Bytes[n - 1] == 0xD9;
}
