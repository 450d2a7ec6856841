// TextureFromTGA: true-colour Truevision TGA images, uncompressed (type 2) or
// run-length encoded (type 10), 24 or 32 bits per pixel, from a file or a
// "TGA" resource.
//
// Choices made here for damaged files:
// - Rows are kept back to back as the file has them; 24-bit rows whose
//   length is not a multiple of 4 are uploaded with an unpack alignment of 1.
// - Run-length data that ends before width x height pixels are produced is
//   rejected with the read-failure message of the mode ("Couldn't read file"
//   or "Unable to read from resource - "); so is a header that asks for more
//   pixels than the packed data could yield even at 128 pixels a packet,
//   before anything is allocated for them. A packet that runs past the last
//   pixel is cut at the last pixel and the picture is complete.
// - An image of more than 4 GiB of pixels is rejected after the
//   header checks with "Couldn't load \"name\". Image too large.", caption
//   "TGA File Error", in both modes.
#include <GL/gl.h>  // Required for: GL_RGB, GL_RGBA

#include <algorithm>
#include <new>  // Required for: std::bad_alloc
#include <optional>
#include <utility>

#include "ImageSource.h"
#include "MessageBox.h"
#include "Textures.h"
#include "TgaRle.h"

namespace {

using textures::TImageSource;

constexpr size_t kHeaderBytes = 18;
const std::string kFileErrorCaption = "TGA File Error";

struct TTgaHeader {
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 0;
  int BytesPerPixel() const { return PixelDepth / 8; }
  uint64_t PixelCount() const { return static_cast<uint64_t>(Width) * Height; }
  uint64_t ImageSize() const { return PixelCount() * static_cast<uint64_t>(BytesPerPixel()); }
};

TTgaHeader ParseHeader(const uint8_t* Bytes) {
  TTgaHeader header;
  header.ColorMapType = Bytes[1];
  header.ImageType = Bytes[2];
  header.Width = textures::GetU16LE(Bytes + 12);
  header.Height = textures::GetU16LE(Bytes + 14);
  header.PixelDepth = Bytes[16];
  return header;
}

// The tail of the header check that fails first, in the order the checks run; none
// when the header is taken.
std::optional<std::string> RejectHeader(const TTgaHeader& Header) {
  if (Header.ImageType != 2 && Header.ImageType != 10) return "\". Only 24 and 32bit TGA supported.";
  if (Header.ColorMapType != 0) return "\". Colormapped TGA files not supported.";
  if (Header.PixelDepth != 24 && Header.PixelDepth != 32) return "\". Only 24 and 32 bit TGA files supported.";
  if (Header.ImageSize() > textures::kMaxPixelBytes) return "\". Image too large.";
  return std::nullopt;
}

// The source with its 18 header bytes read, or no value after the message.
// In file mode an existing file that cannot be opened or is shorter than the
// header raises ETextureError.
std::optional<TImageSource> OpenTarga(const std::string& FileName, bool FromResource, uint8_t* Header) {
  if (FromResource) {
    std::optional<TResourceStream> stream = TResourceStream::Open(textures::ResourceName(FileName), "TGA");
    if (!stream) {
      ShowMessageBox("File not found in resource - " + FileName, "TGA Texture");
      return std::nullopt;
    }
    if (!stream->ReadExact(Header, kHeaderBytes)) {
      ShowMessageBox("Unable to read from resource - " + FileName, "BMP Unit");
      return std::nullopt;
    }
    return TImageSource(*stream);
  }
  if (!CurrentFileSystem().Exists(FileName)) {
    ShowMessageBox("File not found  - " + FileName, "TGA Texture");
    return std::nullopt;
  }
  // The file exists: opening it and reading its header carry no handling of their own.
  TFile file = TFile::Open(FileName);
  if (!file.IsOpen()) throw ETextureError(FileName, "TGA file cannot be opened");
  TImageSource source(std::move(file));
  if (!source.ReadExact(Header, kHeaderBytes)) throw ETextureError(FileName, "TGA file shorter than its 18-byte header");
  return source;
}

// Uncompressed pixels, turned red-green-blue in place.
bool ReadUncompressed(TImageSource& Source, const TTgaHeader& Header, std::vector<uint8_t>& Pixels) {
  if (!Source.ReadBlock(Pixels, Header.ImageSize())) return false;
  const size_t step = static_cast<size_t>(Header.BytesPerPixel());
  for (size_t at = 0; at + step <= Pixels.size(); at += step) std::swap(Pixels[at], Pixels[at + 2]);
  return true;
}

// Run-length encoded pixels: the rest of the source, decoded.
bool ReadRunLength(TImageSource& Source, const TTgaHeader& Header, std::vector<uint8_t>& Pixels) {
  std::vector<uint8_t> packed;
  if (!Source.ReadRest(packed)) return false;
  const int bytesPerPixel = Header.BytesPerPixel();
  if (Header.PixelCount() > textures::MaxRlePixels(packed.size(), bytesPerPixel)) return false;
  try {
    Pixels.resize(static_cast<size_t>(Header.ImageSize()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return textures::DecodeTgaRle(packed.data(), packed.size(), Pixels.data(), Header.PixelCount(), bytesPerPixel);
}

}  // namespace

bool TextureFromTGA(const std::string& FileName, uint32_t& TextureId, bool FromResource) {
  uint8_t headerBytes[kHeaderBytes];
  std::optional<TImageSource> source = OpenTarga(FileName, FromResource, headerBytes);
  if (!source) return false;
  const TTgaHeader header = ParseHeader(headerBytes);
  if (const std::optional<std::string> tail = RejectHeader(header)) {
    source->Close();
    ShowMessageBox("Couldn't load \"" + FileName + *tail, kFileErrorCaption);
    return false;
  }
  std::vector<uint8_t> pixels;
  // A file too large to hold a picture taken here is not read: it fails as
  // one whose data cannot be read.
  const bool read = !source->Oversized() && (header.ImageType == 2 ? ReadUncompressed(*source, header, pixels)
                                                                    : ReadRunLength(*source, header, pixels));
  source->Close();
  if (!read) {
    if (FromResource) {
      ShowMessageBox("Unable to read from resource - " + FileName, "BMP Unit");
    } else {
      ShowMessageBox("Couldn't read file \"" + FileName + "\".", kFileErrorCaption);
    }
    return false;
  }
  if (header.BytesPerPixel() == 4) {
    TextureId = UploadTexture(header.Width, header.Height, GL_RGBA, pixels.data());
  } else {
    TextureId = UploadTexture(header.Width, header.Height, GL_RGB, pixels.data(), 1);
  }
  return true;
}
