// PNG files through libpng's simplified API, which handles libpng's errors
// itself (no setjmp in our code).
#include "PngFile.h"

#include <png.h>

#include <memory>
#include <vector>

#include "Batch.h"

bool WritePngFromBottomUp(const std::string& Path, int Width, int Height, const uint8_t* Pixels,
                          std::string& Error) {
  return WritePngFromBottomUp(Path, Width, Height, 3, Pixels, Error);
}

bool WritePngFromBottomUp(const std::string& Path, int Width, int Height, int Channels, const uint8_t* Pixels,
                          std::string& Error) {
  if (Width <= 0 || Height <= 0) {
    Error = "empty picture";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(Width);
  image.height = static_cast<png_uint_32>(Height);
  image.format = Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Pictures and thumbnails are made while someone waits: libpng's fast
  // setting (no row filters, a low zlib level) encodes the viewer's frame
  // about four times as fast as its default, for a file about a third larger.
  // The pixels are the same.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // A negative stride tells libpng that the bottom row comes first in the
  // buffer: it writes the rows top-down, which flips OpenGL's order.
  const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
  // Made in memory first, then written whole under a temporary name and
  // renamed: a process killed while writing leaves no broken picture, and two
  // writers of one name never mix their bytes. The buffer takes libpng's
  // bound for the compressed size, so the picture is encoded once (asking
  // for the exact size first would encode it twice); pages of it that the
  // encoder never reaches are never touched.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  const std::unique_ptr<uint8_t[]> encoded(new uint8_t[size]);
  if (png_image_write_to_memory(&image, encoded.get(), &size, 0, Pixels, stride, nullptr) == 0) {
    Error = image.message;
    png_image_free(&image);
    return false;
  }
  return batch::WriteFileWhole(Path, encoded.get(), size, Error);
}

namespace {

template <typename TImage>
bool ReadPngAs(const std::string& Path, png_uint_32 Format, TImage& Image, std::string& Error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, Path.c_str()) == 0) {
    Error = image.message;
    return false;
  }
  image.format = Format;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    Error = image.message;
    png_image_free(&image);
    return false;
  }
  Image.Width = static_cast<int>(image.width);
  Image.Height = static_cast<int>(image.height);
  Image.Pixels = std::move(pixels);
  return true;
}

}  // namespace

bool ReadPng(const std::string& Path, TRgbImage& Image, std::string& Error) {
  return ReadPngAs(Path, PNG_FORMAT_RGB, Image, Error);
}

bool ReadPng(const std::string& Path, TRgbaImage& Image, std::string& Error) {
  return ReadPngAs(Path, PNG_FORMAT_RGBA, Image, Error);
}
