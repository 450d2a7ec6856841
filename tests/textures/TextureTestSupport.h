// What the texture tests share: builders for tiny BMP, TGA and JPEG images
// written by the tests themselves, a reference JPEG decode, a scoped resource
// and a fixture with in-memory files, a message recorder and fresh GL records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GlRecorder.h"
#include "Resources.h"
#include "TestSupport.h"

namespace texturetest {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& Out, uint32_t Value);
void PutU32(Bytes& Out, uint32_t Value);
Bytes Concat(std::initializer_list<Bytes> Parts);
// The first Count bytes of Data (all of them when it is shorter).
Bytes Prefix(const Bytes& Data, size_t Count);

// A bitmap: the 14-byte file header, the 40-byte information header with the
// fields given, then Palette and Pixels as they are.
struct TBmpSpec {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 24;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
  bool Signature = true;  // "BM" or "XX"
  Bytes Palette{};
  Bytes Pixels{};
};
Bytes Bmp(const TBmpSpec& Spec);
// A well-formed 24-bit bitmap from rows of blue-green-red pixels, bottom row
// first, each row padded to 4 bytes; biSizeImage gives the padded size.
Bytes Bmp24(int Width, const std::vector<Bytes>& RowsBottomUp);
// Rows padded to 4 bytes with zeros, one after the other.
Bytes PadRows(const std::vector<Bytes>& Rows);

// A TGA: the 18-byte header with the fields given, then Data as it is.
struct TTgaSpec {
  uint8_t IdLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 2;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 24;
  uint8_t Descriptor = 0;
  Bytes Data{};
};
Bytes Tga(const TTgaSpec& Spec);

// A JPEG written by libjpeg: Components 3 (colour, red-green-blue input,
// no chroma subsampling) or 1 (grey-scale) or 4 (CMYK); Pixels top row first.
Bytes WriteJpeg(int Width, int Height, int Components, const Bytes& Pixels, bool Progressive = false);
// The same with the coding and colour choices spelt out.
struct TJpegSpec {
  int Width = 0;
  int Height = 0;
  int Components = 3;  // 1 grey-scale, 2 (a colour space libjpeg does not know), 3 RGB, 4 CMYK
  Bytes Pixels{};      // top row first
  bool Progressive = false;
  bool Arithmetic = false;   // arithmetic coding instead of Huffman coding
  bool Ycck = false;         // 4 components stored as YCCK (Adobe transform 2)
  bool AdobeMarker = true;   // with 4 components: write Adobe's segment
};
Bytes WriteJpeg(const TJpegSpec& Spec);
// libjpeg's own decode of Jpeg as 8-bit RGB, turned into what the reader
// must upload: RGBA with alpha 255, the bottom row first.
Bytes ReferenceRgbaBottomUp(const Bytes& Jpeg);
// Offset of the start-of-frame marker (Huffman 0xFFC0-0xFFC2, arithmetic
// 0xFFC9-0xFFCA); the sides follow
// at +5 (height) and +7 (width), big-endian.
size_t FrameMarker(const Bytes& Jpeg);

// Registers a resource for the life of the object.
class TScopedResource {
 public:
  TScopedResource(std::string Name, std::string Type, Bytes Data) : Key(std::move(Name)), Kind(std::move(Type)) {
    RegisterResource(Key, Kind, std::move(Data));
  }
  ~TScopedResource() { UnregisterResource(Key, Kind); }
  TScopedResource(const TScopedResource&) = delete;
  TScopedResource& operator=(const TScopedResource&) = delete;

 private:
  std::string Key;
  std::string Kind;
};

// A reader under test and the names it is loaded under: the file name, and
// the resource name and type that file name leads to in resource mode.
struct TReaderUnderTest {
  bool (*Read)(const std::string& FileName, uint32_t& TextureId, bool FromResource);
  const char* FileName;
  const char* ResourceName;
  const char* ResourceType;
};

// Every test starts with no files, no messages and no GL calls.
class TTextureTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kUntouched = 0xC0FFEE;
  void SetUp() override { glrecord::Reset(); }
  // Loads Data through Reader from a file or from a resource, with Id
  // untouched before; true when a texture was made.
  bool Load(const TReaderUnderTest& Reader, const Bytes& Data, bool FromResource) {
    Id = kUntouched;
    if (FromResource) {
      TScopedResource resource(Reader.ResourceName, Reader.ResourceType, Data);
      return Reader.Read(Reader.FileName, Id, true);
    }
    Files.Add(Reader.FileName, Data);
    return Reader.Read(Reader.FileName, Id, false);
  }
  // A successful load: texture name 1, no message, nothing left open and one
  // upload of Width x Height in Format. False (with a failure) otherwise, so
  // callers look no further at an upload that is not there.
  bool ExpectOneUpload(int Width, int Height, unsigned Format) {
    EXPECT_EQ(Id, 1u);
    EXPECT_TRUE(Messages.Messages.empty());
    EXPECT_EQ(Files.OpenCount(), 0);
    EXPECT_EQ(glrecord::Uploads().size(), 1u);
    if (glrecord::Uploads().size() != 1) return false;
    const glrecord::TUpload& upload = glrecord::Uploads().back();
    EXPECT_EQ(upload.Width, Width);
    EXPECT_EQ(upload.Height, Height);
    EXPECT_EQ(upload.Format, Format);
    return true;
  }
  uint32_t Id = kUntouched;
  // One box with exactly this text and caption, and nothing left open.
  void ExpectOnlyMessage(const std::string& Text, const std::string& Caption) {
    EXPECT_EQ(Messages.Messages, (std::vector<TMessage>{{Text, Caption}}));
    EXPECT_EQ(Files.OpenCount(), 0);
  }
  TMemoryFiles Files;
  TMessageRecorder Messages;
};

// The bytes of the last upload, as OpenGL read them.
inline const glrecord::TUpload& LastUpload() { return glrecord::Uploads().back(); }

}  // namespace texturetest
