// PNG encoding through libpng.
#include <png.h>

#include <csetjmp>

#include "PngWrite.h"

namespace {

// libpng's write callback: appends each block of encoded bytes to the vector that png_set_write_fn
// registered as the io pointer.
void AppendToVector(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  out->insert(out->end(), Data, Data + Length);
}

// The output goes to a vector in memory, so a flush has nothing to do.
void NoFlush(png_structp) {}

// libpng's errors leave through longjmp; this function holds nothing that
// needs a destructor, so no C++ frame is skipped.
bool WriteRows(png_structp Png, png_infop Info, int Width, int Height, int Channels, png_bytep* Rows) {
  // setjmp returns nonzero when libpng jumps back here after an error, so any failure in the calls
  // below returns false.
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               Channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(Png, 6);
  png_write_info(Png, Info);
  png_write_image(Png, Rows);
  png_write_end(Png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const uint8_t* Top, std::ptrdiff_t Stride, int Width, int Height, int Channels, std::vector<uint8_t>& Png,
              std::string& Error) {
  // Row r starts r × Stride bytes from Top, so a negative Stride walks upward in memory: with
  // Stride −12, row 2 starts at Top − 24.
  std::vector<png_bytep> rows(static_cast<size_t>(Height));
  for (size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<png_bytep>(Top + static_cast<std::ptrdiff_t>(row) * Stride);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A null info covers both creation failures, since info is only made when png was.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    Error = "libpng could not start";
    return false;
  }
  png_set_write_fn(png, &Png, AppendToVector, NoFlush);
  const bool written = WriteRows(png, info, Width, Height, Channels, rows.data());
  // Both structs are freed whether or not encoding succeeded.
  png_destroy_write_struct(&png, &info);
  if (!written) Error = "libpng could not encode the picture";
  return written;
}
