// Procedural texture maps and their BMP, JPEG and TGA encoders.
#include "Images.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace makesample {

namespace {

void Put16(std::vector<uint8_t>& Out, uint32_t V) {
  Out.push_back(static_cast<uint8_t>(V));
  Out.push_back(static_cast<uint8_t>(V >> 8));
}
void Put32(std::vector<uint8_t>& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

// A small deterministic per-pixel variation, so that flat areas are not dead.
int Grain(int X, int Y, int Seed) {
  uint32_t h = static_cast<uint32_t>(X) * 374761393u + static_cast<uint32_t>(Y) * 668265263u +
               static_cast<uint32_t>(Seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<int>(h % 9) - 4;
}

uint8_t Clamp(int V) { return static_cast<uint8_t>(std::clamp(V, 0, 255)); }

uint8_t Mix(uint8_t A, uint8_t B, double T) { return Clamp(static_cast<int>(A + (B - A) * T + 0.5)); }

}  // namespace

TImage::TImage(int AWidth, int AHeight)
    : Width(AWidth), Height(AHeight), Rgb(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight) * 3, 0) {}

void TImage::Set(int X, int Y, uint8_t R, uint8_t G, uint8_t B) {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height) return;
  uint8_t* p = At(X, Y);
  p[0] = R;
  p[1] = G;
  p[2] = B;
}

void TImage::Fill(int X0, int Y0, int X1, int Y1, uint8_t R, uint8_t G, uint8_t B) {
  for (int y = Y0; y < Y1; ++y) {
    for (int x = X0; x < X1; ++x) Set(x, y, R, G, B);
  }
}

TImage DrawHullPanels() {
  TImage image(126, 128);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const int g = Grain(x, y, 1);
      image.Set(x, y, Clamp(176 + g), Clamp(180 + g), Clamp(188 + g));
    }
  }
  // Panels: bands 32 rows high, seams staggered from band to band.
  for (int band = 0; band < 4; ++band) {
    const int y0 = band * 32;
    image.Fill(0, y0, image.Width, y0 + 1, 96, 100, 108);
    const int offset = (band % 2) * 21;
    for (int x = offset; x < image.Width; x += 42) {
      image.Fill(x, y0, x + 1, y0 + 32, 96, 100, 108);
      // Rivets beside the seam.
      for (int y = y0 + 4; y < y0 + 32; y += 6) image.Set(x + 3, y, 214, 218, 224);
    }
    for (int x = 3; x < image.Width; x += 6) image.Set(x, y0 + 3, 214, 218, 224);
  }
  // A slightly darker panel here and there.
  image.Fill(22, 70, 62, 95, 150, 154, 163);
  image.Fill(85, 5, 125, 30, 158, 162, 170);
  // A red band with white pinstripes, running along the hull.
  image.Fill(0, 56, image.Width, 58, 235, 235, 235);
  image.Fill(0, 58, image.Width, 66, 178, 28, 32);
  image.Fill(0, 66, image.Width, 68, 235, 235, 235);
  // A hatch with its frame and handle.
  image.Fill(70, 98, 100, 122, 60, 64, 72);
  image.Fill(72, 100, 98, 120, 136, 140, 150);
  image.Fill(82, 108, 88, 111, 250, 190, 40);
  return image;
}

TImage DrawCanopy() {
  TImage image(128, 64);
  for (int y = 0; y < image.Height; ++y) {
    const double t = static_cast<double>(y) / (image.Height - 1);
    for (int x = 0; x < image.Width; ++x) {
      uint8_t r = Mix(8, 70, t), g = Mix(18, 120, t), b = Mix(52, 186, t);
      // A soft diagonal highlight across the glass.
      const double d = std::abs((x - 2.0 * y) - 10.0) / 14.0;
      if (d < 1.0) {
        const double k = (1.0 - d) * 0.75;
        r = Mix(r, 235, k);
        g = Mix(g, 245, k);
        b = Mix(b, 255, k);
      }
      image.Set(x, y, r, g, b);
    }
  }
  // Frame struts and the sill.
  for (const int x : {31, 63, 95}) image.Fill(x - 1, 0, x + 2, image.Height, 44, 46, 52);
  image.Fill(0, 0, image.Width, 5, 44, 46, 52);
  return image;
}

TImage DrawStripes() {
  TImage image(64, 64);
  image.Fill(0, 0, 64, 64, 198, 200, 206);
  // Chevrons between rows 18 and 46, pointing along the span.
  for (int y = 18; y < 46; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int k = ((x + std::abs(y - 32)) / 8) % 2;
      if (k == 0) image.Set(x, y, 240, 196, 20);
      else image.Set(x, y, 34, 34, 38);
    }
  }
  // Edge lines.
  image.Fill(0, 14, 64, 16, 120, 122, 130);
  image.Fill(0, 48, 64, 50, 120, 122, 130);
  return image;
}

std::vector<uint8_t> EncodeBmp24(const TImage& Image) {
  const uint32_t stride = (static_cast<uint32_t>(Image.Width) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * static_cast<uint32_t>(Image.Height);
  std::vector<uint8_t> out;
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + dataSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 54);
  // BITMAPINFOHEADER: bottom-up rows, 24 bits, BI_RGB (uncompressed).
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(Image.Width));
  Put32(out, static_cast<uint32_t>(Image.Height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);  // 72 pixels per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = 0; y < Image.Height; ++y) {
    for (int x = 0; x < Image.Width; ++x) {
      const uint8_t* p = Image.At(x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    for (uint32_t pad = static_cast<uint32_t>(Image.Width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const TImage& Image, int Quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = [](j_common_ptr Info) {
    char text[JMSG_LENGTH_MAX];
    (*Info->err->format_message)(Info, text);
    std::fprintf(stderr, "makesample: libjpeg: %s\n", text);
    std::exit(1);
  };
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(Image.Width);
  info.image_height = static_cast<JDIMENSION>(Image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, Quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // A JPEG stores its top row first; row 0 of the image is the bottom.
  while (info.next_scanline < info.image_height) {
    const int y = Image.Height - 1 - static_cast<int>(info.next_scanline);
    JSAMPROW row = const_cast<JSAMPROW>(Image.At(0, y));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> EncodeTgaRle24(const TImage& Image) {
  std::vector<uint8_t> out;
  out.push_back(0);   // no image ID
  out.push_back(0);   // no colour map
  out.push_back(10);  // run-length encoded true-colour
  for (int i = 0; i < 5; ++i) out.push_back(0);  // colour-map fields
  Put16(out, 0);      // X origin
  Put16(out, 0);      // Y origin
  Put16(out, static_cast<uint32_t>(Image.Width));
  Put16(out, static_cast<uint32_t>(Image.Height));
  out.push_back(24);
  out.push_back(0);   // origin at the lower left, no alpha bits
  const auto same = [&](int X1, int X2, int Y) { return std::equal(Image.At(X1, Y), Image.At(X1, Y) + 3, Image.At(X2, Y)); };
  const auto pixel = [&](int X, int Y) {
    const uint8_t* p = Image.At(X, Y);
    out.insert(out.end(), {p[2], p[1], p[0]});
  };
  // Rows bottom first; packets kept inside a row, as TGA 2.0 asks.
  for (int y = 0; y < Image.Height; ++y) {
    int x = 0;
    while (x < Image.Width) {
      int run = 1;
      while (x + run < Image.Width && run < 128 && same(x, x + run, y)) ++run;
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        pixel(x, y);
        x += run;
        continue;
      }
      int raw = 1;
      while (x + raw < Image.Width && raw < 128 && !(x + raw + 1 < Image.Width && same(x + raw, x + raw + 1, y))) ++raw;
      out.push_back(static_cast<uint8_t>(raw - 1));
      for (int i = 0; i < raw; ++i) pixel(x + i, y);
      x += raw;
    }
  }
  // TGA 2.0 footer: no extension or developer area.
  Put32(out, 0);
  Put32(out, 0);
  for (const char c : std::string("TRUEVISION-XFILE.")) out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
  return out;
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream file(Path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + Path);
}

}  // namespace makesample
