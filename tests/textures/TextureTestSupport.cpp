// Image builders for the texture tests. The JPEG writer and the reference
// decoder use libjpeg directly, with its default error handling: the images
// the tests write are valid, so it never fires.
#include "TextureTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace texturetest {

// Little-endian, low byte first; only the low 16 bits of Value are kept. For example, 0x1234
// becomes 34 12.
void PutU16(Bytes& Out, uint32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

// Low half first, so 54 becomes 36 00 00 00.
void PutU32(Bytes& Out, uint32_t Value) {
  PutU16(Out, Value & 0xFFFF);
  PutU16(Out, Value >> 16);
}

Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& part : Parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Count is clamped to the data's size, so asking for more bytes than there are copies everything.
Bytes Prefix(const Bytes& Data, size_t Count) {
  return Bytes(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(std::min(Count, Data.size())));
}

Bytes Bmp(const TBmpSpec& Spec) {
  Bytes out;
  out.push_back(Spec.Signature ? 'B' : 'X');
  out.push_back(Spec.Signature ? 'M' : 'X');
  // bfSize adds the palette and pixel bytes to the 54 header bytes. bfOffBits below stays 54
  // whatever the palette holds.
  PutU32(out, static_cast<uint32_t>(54 + Spec.Palette.size() + Spec.Pixels.size()));  // bfSize
  PutU32(out, 0);                                                                     // reserved
  PutU32(out, 54);                                                                    // bfOffBits
  PutU32(out, 40);                                                                    // biSize
  PutU32(out, static_cast<uint32_t>(Spec.Width));
  PutU32(out, static_cast<uint32_t>(Spec.Height));
  PutU16(out, 1);  // planes
  PutU16(out, Spec.BitCount);
  PutU32(out, 0);  // compression
  PutU32(out, Spec.SizeImage);
  PutU32(out, 2835);  // pixels per metre
  PutU32(out, 2835);
  PutU32(out, Spec.ClrUsed);
  PutU32(out, 0);  // colours important
  return Concat({out, Spec.Palette, Spec.Pixels});
}

// Each row is padded in turn: the running total is already a multiple of 4 before the row is
// added. For example, two 3-byte rows give 8 bytes.
Bytes PadRows(const std::vector<Bytes>& Rows) {
  Bytes out;
  for (const Bytes& row : Rows) {
    out.insert(out.end(), row.begin(), row.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
  }
  return out;
}

// The positive height (the number of rows) makes the bitmap bottom-up. Width is not checked
// against the row lengths. Bmp24(1, {{1,2,3}}) gives 4 pixel bytes and a 58-byte file.
Bytes Bmp24(int Width, const std::vector<Bytes>& RowsBottomUp) {
  TBmpSpec spec;
  spec.Width = Width;
  spec.Height = static_cast<int32_t>(RowsBottomUp.size());
  spec.Pixels = PadRows(RowsBottomUp);
  spec.SizeImage = static_cast<uint32_t>(spec.Pixels.size());
  return Bmp(spec);
}

Bytes Tga(const TTgaSpec& Spec) {
  // Id length, colour map type and image type, then nine zero bytes up to the width. Together with
  // width, height, depth and descriptor this makes the 18-byte header.
  Bytes out{Spec.IdLength, Spec.ColorMapType, Spec.ImageType, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutU16(out, Spec.Width);
  PutU16(out, Spec.Height);
  out.push_back(Spec.PixelDepth);
  out.push_back(Spec.Descriptor);
  return Concat({out, Spec.Data});
}

Bytes WriteJpeg(int Width, int Height, int Components, const Bytes& Pixels, bool Progressive) {
  return WriteJpeg(TJpegSpec{Width, Height, Components, Pixels, Progressive});
}

Bytes WriteJpeg(const TJpegSpec& Spec) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer; it is copied out and released with std::free after the
  // compressor is destroyed.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(Spec.Width);
  info.image_height = static_cast<JDIMENSION>(Spec.Height);
  info.input_components = Spec.Components;
  info.in_color_space = Spec.Components == 1   ? JCS_GRAYSCALE
                        : Spec.Components == 4 ? JCS_CMYK
                        : Spec.Components == 3 ? JCS_RGB
                                               : JCS_UNKNOWN;
  // Defaults depend on in_color_space, so they must come after it. The colour-space change, Adobe
  // marker and sampling factors must come after the defaults, or the defaults would overwrite
  // them.
  jpeg_set_defaults(&info);
  if (Spec.Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  if (Spec.Components == 4) info.write_Adobe_marker = Spec.AdobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&info, 100, TRUE);
  // All factors are set to 1, which replaces the default 2x2 luma sampling, so no component is
  // subsampled.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  if (Spec.Progressive) jpeg_simple_progression(&info);
  info.arith_code = Spec.Arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Pixels must hold Width * Height * Components bytes, top row first; row y starts at y * Width
    // * Components.
    JSAMPROW row = const_cast<uint8_t*>(Spec.Pixels.data()) +
                   static_cast<size_t>(info.next_scanline) * Spec.Width * Spec.Components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

Bytes ReferenceRgbaBottomUp(const Bytes& Jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, Jpeg.data(), static_cast<unsigned long>(Jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read and before decompression starts, so the output is always
  // three-channel RGB.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t width = info.output_width;
  const size_t height = info.output_height;
  Bytes row(width * 3);
  Bytes out(width * height * 4);
  while (info.output_scanline < height) {
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < width; ++x) {
      // Scanline y lands in row height - 1 - y. With height 2, the first decoded row becomes
      // output row 1.
      uint8_t* px = &out[((height - 1 - y) * width + x) * 4];
      px[0] = row[3 * x];
      px[1] = row[3 * x + 1];
      px[2] = row[3 * x + 2];
      px[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

size_t FrameMarker(const Bytes& Jpeg) {
  // Requiring i + 9 < size keeps the height and width bytes at +5 to +8 inside the data. A missing
  // marker records a test failure and returns 0.
  for (size_t i = 0; i + 9 < Jpeg.size(); ++i) {
    const uint8_t marker = Jpeg[i + 1];
    if (Jpeg[i] == 0xFF && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA)) {
      return i;
    }
  }
  ADD_FAILURE() << "no start-of-frame marker";
  return 0;
}

}  // namespace texturetest
