// Texture level 0 read back with glGetTexImage and compared byte for byte
// with the picture the inputs were made from (BMP, TGA) or with libjpeg's
// own decode turned into the texture buffer's form (JPEG).
#include "Verify.h"

#include <GL/gl.h>
#include <jpeglib.h>  // Required for: the reference decode

#include <vector>

#include "BenchInputs.h"
#include "Floors.h"
#include "Textures.h"

namespace bench {

namespace {

// libjpeg's default decode (RGB, top row first) made into the reader's
// buffer: rows from the bottom, alpha 255.
std::vector<uint8_t> JpegReference(const std::string& Path) {
  const std::vector<uint8_t> bytes = ReadFileOnce(Path);
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  const size_t width = info.output_width, height = info.output_height;
  std::vector<uint8_t> row(width * 3), rgba(width * height * 4);
  while (info.output_scanline < height) {
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* out = &rgba[(height - 1 - y) * width * 4];
    for (size_t x = 0; x < width; ++x) {
      out[4 * x] = row[3 * x];
      out[4 * x + 1] = row[3 * x + 1];
      out[4 * x + 2] = row[3 * x + 2];
      out[4 * x + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgba;
}

std::string Check(const char* Kind, bool (*Read)(const std::string&, uint32_t&, bool), const std::string& Path,
                  const std::vector<uint8_t>& Expected, GLenum Format) {
  uint32_t id = 0;
  if (!Read(Path, id, false)) return std::string(Kind) + ": the reader failed";
  std::vector<uint8_t> level0(Expected.size() + 16, 0xEE);
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexImage(GL_TEXTURE_2D, 0, Format, GL_UNSIGNED_BYTE, level0.data());
  glDeleteTextures(1, &id);
  for (size_t i = 0; i < Expected.size(); ++i) {
    if (level0[i] != Expected[i]) return std::string(Kind) + ": differs at byte " + std::to_string(i);
  }
  return std::string(Kind) + " ok";
}

}  // namespace

std::string VerifyTextures(const std::string& Folder) {
  std::vector<uint8_t> rgb = MakePictureBgr();
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  std::string report;
  report += Check("BMP", TextureFromBMP, ImagePath(Folder, "picture.bmp"), rgb, GL_RGB) + ", ";
  report += Check("TGA", TextureFromTGA, ImagePath(Folder, "picture.tga"), rgb, GL_RGB) + ", ";
  report += Check("TGA-RLE", TextureFromTGA, ImagePath(Folder, "picture_rle.tga"), rgb, GL_RGB) + ", ";
  const std::string jpeg = ImagePath(Folder, "picture.jpg");
  report += Check("JPEG", TextureFromJPEG, jpeg, JpegReference(jpeg), GL_RGBA);
  return report;
}

}  // namespace bench
