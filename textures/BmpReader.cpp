// TextureFromBMP: Windows bitmaps taken as 24-bit blue-green-red pixels, from
// a file or a "BMP" resource, uploaded as GL_RGB textures.
//
// Choices made here where bitmaps in the wild vary:
// - Rows padded to 4 bytes, as BMP stores them, are uploaded as padded rows
//   with OpenGL's default alignment, and the red-blue exchange skips the
//   padding of each row. When the pixel data is too short for padded rows
//   (biSizeImage 0 or too small for a width that is not a multiple of 4), the
//   reader first takes the missing padding bytes from the bytes that follow,
//   as far as the source holds them; failing that, pixel data that holds the
//   rows back to back is uploaded with an unpack alignment of 1.
// - Pixel data that holds fewer than width x height pixels either way is
//   rejected: "Error reading bitmap data" (file) or the resource read message.
// - A negative height (rows stored top-down) is flipped to bottom-up; its
//   computed pixel-data size uses the number of rows.
// - A negative width, a side over 65535 pixels (the upload takes 16-bit
//   sides), or 2 GiB of padded rows or more (what the upload can take):
//   "Unsupported bitmap size - " and
//   the name (file), or the resource read message. A width or height of 0 is
//   uploaded as it is and gives true, like any other size.
// - A file shorter than the 54 header bytes: "Error reading bitmap header".
// - The palette is skipped, not kept: its content is never used.
#include <GL/gl.h>  // Required for: GL_RGB

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "ImageSource.h"
#include "MessageBox.h"
#include "Textures.h"

namespace {

using textures::TImageSource;

constexpr size_t kHeaderBytes = 54;  // BITMAPFILEHEADER (14) and BITMAPINFOHEADER (40)
constexpr int64_t kMaxSide = 65535;  // the upload takes 16-bit sides
const std::string kUnitCaption = "BMP Unit";

// What went wrong; each reading mode has its own words for it.
enum class TBmpFault { None, Header, Palette, PixelData, Size };

// The fields of BITMAPINFOHEADER that the reader uses.
struct TBmpInfo {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 0;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
};

// Where the rows lie in the pixel buffer.
struct TBmpLayout {
  int64_t Width = 0;
  int64_t Rows = 0;
  bool TopDown = false;
  uint64_t RowBytes = 0;   // 3 x Width
  uint64_t Stride = 0;     // from one row to the next
  int Alignment = 4;       // for the upload
};

TBmpInfo ParseInfo(const uint8_t* Header) {
  TBmpInfo info;
  info.Width = textures::GetS32LE(Header + 18);
  info.Height = textures::GetS32LE(Header + 22);
  info.BitCount = textures::GetU16LE(Header + 28);
  info.SizeImage = textures::GetU32LE(Header + 34);
  info.ClrUsed = textures::GetU32LE(Header + 46);
  return info;
}

uint64_t PaddedRow(uint64_t RowBytes) { return (RowBytes + 3) / 4 * 4; }

// Bytes an upload of padded rows reads: the last row without its padding.
uint64_t PaddedNeed(const TBmpLayout& Layout) {
  return Layout.Rows == 0 ? 0 : PaddedRow(Layout.RowBytes) * static_cast<uint64_t>(Layout.Rows - 1) + Layout.RowBytes;
}

// The picture's geometry, or false when it is one the reader does not take.
bool MakeLayout(const TBmpInfo& Info, TBmpLayout& Layout) {
  Layout.Width = Info.Width;
  Layout.Rows = std::llabs(static_cast<int64_t>(Info.Height));
  Layout.TopDown = Info.Height < 0;
  Layout.RowBytes = 3 * static_cast<uint64_t>(std::max<int64_t>(Layout.Width, 0));
  if (Layout.Width < 0 || Layout.Width > kMaxSide || Layout.Rows > kMaxSide) return false;
  return PaddedRow(Layout.RowBytes) * static_cast<uint64_t>(Layout.Rows) <= textures::kMaxPixelBytes;
}

// biSizeImage, or width x rows x bits per pixel / 8 when that is 0.
uint64_t PixelDataSize(const TBmpInfo& Info, const TBmpLayout& Layout) {
  if (Info.SizeImage != 0) return Info.SizeImage;
  return static_cast<uint64_t>(Layout.Width) * static_cast<uint64_t>(Layout.Rows) * Info.BitCount / 8;
}

// Decides the row stride from the bytes read, turns top-down rows bottom-up
// and blue-green-red pixels red-green-blue.
TBmpFault ArrangeRows(TBmpLayout& Layout, std::vector<uint8_t>& Pixels) {
  if (Layout.Width == 0 || Layout.Rows == 0) return TBmpFault::None;
  const uint64_t have = Pixels.size();
  if (have >= PaddedNeed(Layout)) {
    Layout.Stride = PaddedRow(Layout.RowBytes);
    Layout.Alignment = 4;
  } else if (have >= Layout.RowBytes * static_cast<uint64_t>(Layout.Rows)) {
    Layout.Stride = Layout.RowBytes;
    Layout.Alignment = 1;
  } else {
    return TBmpFault::PixelData;
  }
  uint8_t* base = Pixels.data();
  const auto row = [&](int64_t R) { return base + static_cast<uint64_t>(R) * Layout.Stride; };
  if (Layout.TopDown) {
    for (int64_t r = 0; r < Layout.Rows / 2; ++r)
      std::swap_ranges(row(r), row(r) + Layout.RowBytes, row(Layout.Rows - 1 - r));
  }
  for (int64_t r = 0; r < Layout.Rows; ++r) SwapRedBlue(row(r), static_cast<int32_t>(Layout.Width));
  return TBmpFault::None;
}

// Header, palette and pixel data, in file order and without seeking.
TBmpFault ReadBitmap(TImageSource& Source, TBmpLayout& Layout, std::vector<uint8_t>& Pixels) {
  uint8_t header[kHeaderBytes];
  if (!Source.ReadExact(header, kHeaderBytes)) return TBmpFault::Header;
  const TBmpInfo info = ParseInfo(header);
  if (!MakeLayout(info, Layout)) return TBmpFault::Size;
  const uint64_t dataSize = PixelDataSize(info, Layout);
  if (dataSize > textures::kMaxPixelBytes) return TBmpFault::Size;
  if (!Source.Discard(info.ClrUsed)) return TBmpFault::Palette;
  const uint64_t need = PaddedNeed(Layout);
  if (!Source.ReadBlock(Pixels, dataSize, need > dataSize ? need - dataSize : 0)) return TBmpFault::PixelData;
  return ArrangeRows(Layout, Pixels);
}

void Report(TBmpFault Fault, const std::string& FileName, bool FromResource) {
  if (FromResource) {
    ShowMessageBox("Unable to read from resource - " + FileName, kUnitCaption);
    return;
  }
  switch (Fault) {
    case TBmpFault::Header:
      ShowMessageBox("Error reading bitmap header", kUnitCaption);
      break;
    case TBmpFault::Palette:
      ShowMessageBox("Error reading palette", kUnitCaption);
      break;
    case TBmpFault::PixelData:
      ShowMessageBox("Error reading bitmap data", kUnitCaption);
      break;
    case TBmpFault::Size:
      ShowMessageBox("Unsupported bitmap size - " + FileName, kUnitCaption);
      break;
    case TBmpFault::None:
      break;
  }
}

// The file or the resource, or no value after its message.
std::optional<TImageSource> OpenBitmap(const std::string& FileName, bool FromResource) {
  if (FromResource) {
    std::optional<TResourceStream> stream = TResourceStream::Open(textures::ResourceName(FileName), "BMP");
    if (!stream) {
      ShowMessageBox("File not found in resource - " + FileName, "BMP Texture");
      return std::nullopt;
    }
    return TImageSource(*stream);
  }
  TFile file = TFile::Open(FileName);
  if (!file.IsOpen()) {
    ShowMessageBox("Error opening " + FileName, kUnitCaption);
    return std::nullopt;
  }
  return TImageSource(std::move(file));
}

}  // namespace

bool TextureFromBMP(const std::string& FileName, uint32_t& TextureId, bool FromResource) {
  std::optional<TImageSource> source = OpenBitmap(FileName, FromResource);
  if (!source) return false;
  TBmpLayout layout;
  std::vector<uint8_t> pixels;
  const TBmpFault fault = ReadBitmap(*source, layout, pixels);
  source->Close();
  if (fault != TBmpFault::None) {
    Report(fault, FileName, FromResource);
    return false;
  }
  TextureId = UploadTexture(static_cast<uint16_t>(layout.Width), static_cast<uint16_t>(layout.Rows), GL_RGB,
                            pixels.data(), layout.Alignment);
  return true;
}
