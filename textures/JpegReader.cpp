// TextureFromJPEG: JPEG pictures from a file or a "JPEG" resource, decoded by
// libjpeg at full size and uploaded as GL_RGBA textures with alpha 255, the
// picture's bottom row first.
//
// The whole file or resource is taken into memory through the file layer and
// decoded from there. A header that cannot be read gives the reader's load
// message; picture data that fails to decode after a good header raises
// ETextureError. Choices made here for damaged files:
// - Also reported with the load message, before anything is allocated for
//   the picture: a colour space libjpeg does not know (two components, say;
//   grey-scale, YCbCr, RGB, CMYK and YCCK all end as red, green and blue),
//   and a header whose picture could not be there:
//   - 2 GiB of RGBA pixels or more (what the upload can take), or more RGBA bytes than libjpeg's
//     memory limit allows when one is set (JPEGMEM); libjpeg itself refuses
//     sides over 65500;
//   - Huffman-coded data only: more pixels than the data could carry. Such
//     data takes at least one bit for each 8 x 8 block of a component, which
//     covers at most 32 x 32 pixels, so a picture needs a byte of data for
//     every 8192 pixels. Arithmetic-coded data has no such floor: its coder
//     spends a small fraction of a bit on a block of one colour and may drop
//     the zero bytes at the end, so a 1024 x 1024 grey picture fits in about
//     125 bytes.
// - Data that ends inside a scan is a decoding failure (raised), not a
//   picture filled with grey; a missing end-of-image marker alone is not.
#include <GL/gl.h>  // Required for: GL_RGBA

#include <new>  // Required for: std::bad_alloc
#include <optional>

#include "ImageSource.h"
#include "JpegDecode.h"
#include "MessageBox.h"
#include "Textures.h"

namespace {

constexpr uint64_t kMaxPixelsPerDataByte = 8 * 32 * 32;

// The compressed bytes: a view of the resource, or the file read into memory.
struct TCompressed {
  std::vector<uint8_t> FileBytes;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

enum class TLoad { Loaded, ResourceMissing, Failed };

TLoad LoadCompressed(const std::string& FileName, bool FromResource, TCompressed& Out) {
  if (FromResource) {
    const std::optional<TResourceStream> stream = TResourceStream::Open(textures::ResourceName(FileName), "JPEG");
    if (!stream) return TLoad::ResourceMissing;
    Out.Data = stream->Current();  // the registry keeps the bytes in place
    Out.Size = stream->Remaining();
    return TLoad::Loaded;
  }
  TFile file = TFile::Open(FileName);
  if (!file.IsOpen()) return TLoad::Failed;
  textures::TImageSource source(std::move(file));
  if (source.Oversized() || !source.ReadRest(Out.FileBytes)) return TLoad::Failed;
  Out.Data = Out.FileBytes.data();
  Out.Size = Out.FileBytes.size();
  return TLoad::Loaded;
}

// Whether the header's picture is one to allocate for.
bool PlausibleSize(const textures::TJpegDecoder& Decoder, size_t DataSize) {
  const uint64_t pixels = static_cast<uint64_t>(Decoder.Width()) * Decoder.Height();
  const uint64_t bytes = pixels * 4;
  if (bytes > textures::kMaxPixelBytes) return false;
  const uint64_t limit = Decoder.MemoryLimit();
  if (limit != 0 && bytes > limit) return false;
  return Decoder.ArithmeticCoded() || pixels <= DataSize * kMaxPixelsPerDataByte;
}

}  // namespace

bool TextureFromJPEG(const std::string& FileName, uint32_t& TextureId, bool FromResource) {
  const std::string loadFailure =
      (FromResource ? "Couldn't load JPG Resource - \"" : "Couldn't load JPG - \"") + FileName + "\"";
  TCompressed compressed;
  const TLoad load = LoadCompressed(FileName, FromResource, compressed);
  if (load == TLoad::ResourceMissing) {
    ShowMessageBox("File not found in resource - " + FileName, "JPG Texture");
    return false;
  }
  textures::TJpegDecoder decoder;
  if (load == TLoad::Failed || !decoder.ReadHeader(compressed.Data, compressed.Size) ||
      !PlausibleSize(decoder, compressed.Size)) {
    ShowMessageBox(loadFailure, "BMP Unit");
    return false;
  }
  std::vector<uint8_t> rgba;
  try {
    rgba.resize(static_cast<size_t>(decoder.Width()) * decoder.Height() * 4);
  } catch (const std::bad_alloc&) {
    ShowMessageBox(loadFailure, "BMP Unit");
    return false;
  }
  if (!decoder.Decode(rgba.data())) throw ETextureError(FileName, "JPEG picture data failed to decode: " + decoder.Error());
  TextureId = UploadTexture(static_cast<uint16_t>(decoder.Width()), static_cast<uint16_t>(decoder.Height()), GL_RGBA,
                            rgba.data());
  return true;
}
