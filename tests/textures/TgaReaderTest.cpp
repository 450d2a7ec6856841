// TextureFromTGA: uncompressed and run-length encoded pixels as handed to the
// upload, each failure with its exact box in both modes, the two raising
// cases, and every prefix of good images.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "TextureTestSupport.h"
#include "Textures.h"

namespace {

using texturetest::Bytes;
using texturetest::LastUpload;
using texturetest::Tga;
using texturetest::TScopedResource;
using texturetest::TTgaSpec;

// Bundles TextureFromTGA with the names the fixture's Load passes it. Every failure text below
// quotes "tex.tga" in both file and resource mode.
const texturetest::TReaderUnderTest kTga = {TextureFromTGA, "tex.tga", "tex", "TGA"};

class TgaReader : public texturetest::TTextureTest {
 protected:
  bool LoadFile(const Bytes& Data) { return Load(kTga, Data, false); }
  bool LoadResource(const Bytes& Data) { return Load(kTga, Data, true); }
  void ExpectUploaded(int Width, int Height, unsigned Format, const Bytes& Pixels) {
    if (!ExpectOneUpload(Width, Height, Format)) return;
    EXPECT_EQ(LastUpload().InternalFormat, Format == GL_RGBA ? GL_RGBA : 3);
    EXPECT_EQ(LastUpload().Pixels, Pixels);
  }
};

// A file system in which a file exists but cannot be opened (locked, no access).
class TLockedFiles : public TFileSystem {
 public:
  // Installs itself as the file system and restores the previous one on destruction, so it must
  // live only inside one test's scope. Exists saying yes while Open gives nothing makes a file
  // that is present but cannot be opened.
  TLockedFiles() { Previous = SetFileSystem(this); }
  ~TLockedFiles() override { SetFileSystem(Previous); }
  std::unique_ptr<TFileBackend> Open(const std::string&) override { return nullptr; }
  bool Exists(const std::string&) override { return true; }

 private:
  TFileSystem* Previous = nullptr;
};

// --- Success paths ---------------------------------------------------------

TEST_F(TgaReader, UncompressedRgbKeepsFileRowOrderWithRowsBackToBack) {
  // TGA stores blue first, so {10, 20, 30} is handed over as {30, 20, 10}. Two rows of 3 bytes
  // follow each other with no padding.
  EXPECT_TRUE(LoadFile(Tga({.Width = 1, .Height = 2, .Data = {10, 20, 30, 40, 50, 60}})));
  ExpectUploaded(1, 2, GL_RGB, {30, 20, 10, 60, 50, 40});
  EXPECT_EQ(LastUpload().UnpackAlignment, 1);
  const auto& calls = glrecord::Calls();
  // Eight calls: the five setup calls, then alignment 1 around the build, because 3-byte rows do
  // not start at multiples of 4, then 4 put back.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[5], "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)");
  EXPECT_EQ(calls[6], "gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 1, 2, GL_RGB, GL_UNSIGNED_BYTE)");
  EXPECT_EQ(calls[7], "glPixelStorei(GL_UNPACK_ALIGNMENT, 4)");
}

TEST_F(TgaReader, UncompressedRgbWithRowsOfFourBytesNeedsNoAlignment) {
  // A width of 4 gives 12-byte rows, already a multiple of 4, so only the six calls run and no
  // glPixelStorei appears.
  EXPECT_TRUE(LoadFile(Tga({.Width = 4, .Height = 2, .Data = Bytes(24, 7)})));
  ExpectUploaded(4, 2, GL_RGB, Bytes(24, 7));
  EXPECT_EQ(glrecord::Calls().size(), 6u);
}

TEST_F(TgaReader, UncompressedRgbaKeepsAlpha) {
  // A depth of 32 selects RGBA, and the fourth byte, 80, passes through unswapped.
  EXPECT_TRUE(LoadFile(Tga({.Width = 1, .Height = 1, .PixelDepth = 32, .Data = {10, 20, 30, 80}})));
  ExpectUploaded(1, 1, GL_RGBA, {30, 20, 10, 80});
  EXPECT_EQ(glrecord::Calls().back(), "gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE)");
}

TEST_F(TgaReader, RunPacketRepeatsOnePixelAndConsumesFourBytes) {
  // 0x82 and one pixel give three pixels; the next packet starts after 4 bytes.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 4, .Height = 1, .Data = {0x82, 10, 20, 30, 0x00, 40, 50, 60}})));
  // The run packet is header 0x82 (low seven bits 2, so 2 + 1 = 3 pixels) plus one pixel. The raw
  // 0x00 then adds one pixel, making the 4 the width needs.
  ExpectUploaded(4, 1, GL_RGB, {30, 20, 10, 30, 20, 10, 30, 20, 10, 60, 50, 40});
}

TEST_F(TgaReader, RawPacketCopiesEachPixelAndConsumesSevenBytes) {
  // 0x01 is a raw packet of 2 pixels, using 1 + 6 = 7 bytes. 0x80 is a run of 1 pixel, which
  // brings the total to 3.
  EXPECT_TRUE(LoadFile(
      Tga({.ImageType = 10, .Width = 3, .Height = 1, .Data = {0x01, 10, 20, 30, 40, 50, 60, 0x80, 70, 80, 90}})));
  ExpectUploaded(3, 1, GL_RGB, {30, 20, 10, 60, 50, 40, 90, 80, 70});
}

TEST_F(TgaReader, OnePacketFillsTwoRows) {
  // 0xFF is a run of 127 + 1 = 128 pixels, which is exactly 64 × 2, so packets are not stopped at
  // row ends.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 64, .Height = 2, .Data = {0xFF, 1, 2, 3}})));
  Bytes expected;
  for (int i = 0; i < 128; ++i) expected.insert(expected.end(), {3, 2, 1});
  ExpectUploaded(64, 2, GL_RGB, expected);
}

TEST_F(TgaReader, PacketsOfOneHundredAndTwentyEightPixelsFillTheLargestPictureTheirBytesAllow) {
  // 2048 run packets of 5 bytes: 262144 pixels, exactly 512 x 512.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 512, .Height = 512, .PixelDepth = 32, .Data = Bytes(10240, 0xFF)})));
  // Each 5-byte packet is a 0xFF header (a run of 128) followed by a 4-byte pixel of 0xFF, so the
  // expected picture is all 0xFF.
  ExpectUploaded(512, 512, GL_RGBA, Bytes(512 * 512 * 4, 0xFF));
}

TEST_F(TgaReader, RunLengthRgbaMixesPacketsAndKeepsAlpha) {
  // 0x81 repeats (1,2,3,4) twice as (3,2,1,4), and the raw 0x00 gives (5,6,7,8) as (7,6,5,8): blue
  // and red swap, alpha stays.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 3, .Height = 1, .PixelDepth = 32,
                            .Data = {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}})));
  ExpectUploaded(3, 1, GL_RGBA, {3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8});
}

TEST_F(TgaReader, PacketsRunningPastTheLastPixelAreCutThere) {
  // A run of 6 over a 2-pixel image, and a raw packet of 4 whose data holds
  // only the 2 pixels needed: both read only what the picture takes.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 2, .Height = 1, .Data = {0x85, 1, 2, 3}})));
  // 0x85 claims 6 pixels. Only 2 are taken, and the load still succeeds.
  ExpectUploaded(2, 1, GL_RGB, {3, 2, 1, 3, 2, 1});
  // Clears the recorded calls so that the next ExpectOneUpload counts only the second load.
  glrecord::Reset();
  // 0x03 claims 4 raw pixels (12 bytes) but only 6 bytes follow, and this load succeeds too.
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 2, .Height = 1, .Data = {0x03, 1, 2, 3, 4, 5, 6}})));
  ExpectUploaded(2, 1, GL_RGB, {3, 2, 1, 6, 5, 4});
}

TEST_F(TgaReader, BytesAfterTheLastPacketAreIgnored) {
  Bytes data{0x80, 1, 2, 3};
  // Seventeen bytes of text after the only packet. The 1 × 1 image is complete before them.
  for (char c : std::string("TRUEVISION-XFILE.")) data.push_back(static_cast<uint8_t>(c));
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 1, .Height = 1, .Data = data})));
  ExpectUploaded(1, 1, GL_RGB, {3, 2, 1});
}

TEST_F(TgaReader, ImageIdBytesAreReadAsPixelBytes) {
  // IdLength 3 is not skipped: the bytes 1, 2, 3 become the pixel, and the 9s are never read.
  EXPECT_TRUE(LoadFile(Tga({.IdLength = 3, .Width = 1, .Height = 1, .Data = {1, 2, 3, 9, 9, 9}})));
  ExpectUploaded(1, 1, GL_RGB, {3, 2, 1});
}

TEST_F(TgaReader, UpperLeftOriginIsNotConsulted) {
  EXPECT_TRUE(LoadFile(Tga({.Width = 1, .Height = 2, .Descriptor = 0x20, .Data = {10, 20, 30, 40, 50, 60}})));
  ExpectUploaded(1, 2, GL_RGB, {30, 20, 10, 60, 50, 40});
}

TEST_F(TgaReader, ZeroSidesMakeATextureFromNoData) {
  // Width 0 and height 0 each make a texture from an empty pixel block, in both the raw and the
  // run-length form.
  EXPECT_TRUE(LoadFile(Tga({.Width = 0, .Height = 7})));
  EXPECT_TRUE(LoadFile(Tga({.ImageType = 10, .Width = 7, .Height = 0})));
  // Id holds the name from the second load, and names count up from 1.
  EXPECT_EQ(Id, 2u);
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_EQ(glrecord::Uploads().size(), 2u);
}

TEST_F(TgaReader, ResourceModeReadsTheSameBytes) {
  EXPECT_TRUE(LoadResource(Tga({.ImageType = 10, .Width = 4, .Height = 1, .Data = {0x82, 10, 20, 30, 0x00, 40, 50, 60}})));
  ExpectUploaded(4, 1, GL_RGB, {30, 20, 10, 30, 20, 10, 30, 20, 10, 60, 50, 40});
  glrecord::Reset();
  EXPECT_TRUE(LoadResource(Tga({.Width = 1, .Height = 1, .PixelDepth = 32, .Data = {10, 20, 30, 80}})));
  ExpectUploaded(1, 1, GL_RGBA, {30, 20, 10, 80});
}

// --- Failures ----------------------------------------------------------------

// A header the reader rejects: the same box in file and in resource mode.
struct THeaderFailure {
  // Name labels the row in the trace, and Tail is the exact text that follows the file name,
  // starting with the closing quote.
  const char* Name;
  TTgaSpec Spec;
  const char* Tail;
};

// The order of the checks shows in the rows. A colour-mapped type 1 and an 8-bit run-length grey
// image get the type text, so type is checked before colour map and depth. The size limit is hit
// even when almost no data follows.
TEST_F(TgaReader, HeaderChecksRunInOrderWithTheirOwnTexts) {
  const char* type = "\". Only 24 and 32bit TGA supported.";
  const char* colorMap = "\". Colormapped TGA files not supported.";
  const char* depth = "\". Only 24 and 32 bit TGA files supported.";
  const char* tooLarge = "\". Image too large.";
  // The size rows work out as 65535² × 4 ≈ 17 GB, and 23171² × 4 = 2147580964, just above 2^31
  // (23170 would give 2147395600, below it).
  const THeaderFailure rows[] = {
      {"grey-scale", {.ImageType = 3, .Width = 1, .Height = 1, .PixelDepth = 8, .Data = {1}}, type},
      {"colour-mapped type 1", {.ColorMapType = 1, .ImageType = 1, .Width = 1, .Height = 1}, type},
      {"no image data", {.ImageType = 0}, type},
      {"run-length grey-scale", {.ImageType = 11, .Width = 1, .Height = 1}, type},
      {"type 2 with a colour map", {.ColorMapType = 1, .ImageType = 2, .Width = 1, .Height = 1}, colorMap},
      {"16 bits", {.Width = 1, .Height = 1, .PixelDepth = 16, .Data = {1, 2}}, depth},
      {"40 bits", {.Width = 1, .Height = 1, .PixelDepth = 40, .Data = Bytes(5)}, depth},
      {"run-length 8 bits", {.ImageType = 10, .Width = 1, .Height = 1, .PixelDepth = 8}, depth},
      {"17 GB of RGBA", {.Width = 65535, .Height = 65535, .PixelDepth = 32}, tooLarge},
      {"2 GiB of RGBA, more than GLU can index", {.Width = 23171, .Height = 23171, .PixelDepth = 32}, tooLarge},
      {"13 GB of RGB, run-length", {.ImageType = 10, .Width = 65535, .Height = 65535, .Data = {0xFF, 1, 2, 3}},
       tooLarge},
  };
  for (const THeaderFailure& row : rows) {
    SCOPED_TRACE(row.Name);
    for (const bool fromResource : {false, true}) {
      // Cleared before every load, so ExpectOnlyMessage sees the single message of this load.
      Messages.Messages.clear();
      EXPECT_FALSE(fromResource ? LoadResource(Tga(row.Spec)) : LoadFile(Tga(row.Spec)));
      EXPECT_EQ(Id, kUntouched);
      ExpectOnlyMessage(std::string("Couldn't load \"tex.tga") + row.Tail, "TGA File Error");
    }
  }
  // No GL call across all rows in both modes: every rejection happens before a texture name is
  // made.
  EXPECT_TRUE(glrecord::Calls().empty());
}

// Data that cannot be read in full: "Couldn't read file" from a file, the
// resource read message from a resource.
struct TDataFailure {
  const char* Name;
  TTgaSpec Spec;
};

TEST_F(TgaReader, ShortOrBrokenDataIsAReadFailure) {
  // The short rows work out as follows. 2 × 2 RGB needs 12 bytes and gets 11. 0x81 gives 2 of the
  // 4 pixels. Raw 0x01 needs 6 bytes and gets 4. Run 0x80 needs 3 and gets 2. 30000 × 15000 × 4 is
  // 1.8e9 bytes.
  const TDataFailure rows[] = {
      {"uncompressed, one byte short", {.Width = 2, .Height = 2, .Data = Bytes(11)}},
      {"uncompressed, no data", {.Width = 1, .Height = 1, .PixelDepth = 32}},
      {"uncompressed, 1.8 GB claimed", {.Width = 30000, .Height = 15000, .PixelDepth = 32, .Data = Bytes(2)}},
      {"run-length, no packets", {.ImageType = 10, .Width = 1, .Height = 1}},
      {"run-length, packets end two pixels early", {.ImageType = 10, .Width = 4, .Height = 1, .Data = {0x81, 1, 2, 3}}},
      {"run-length, raw packet cut inside a pixel", {.ImageType = 10, .Width = 2, .Height = 1, .Data = {0x01, 1, 2, 3, 4}}},
      {"run-length, run packet without its pixel", {.ImageType = 10, .Width = 1, .Height = 1, .Data = {0x80, 1, 2}}},
      {"run-length, 1.8 GB claimed by 10 bytes",
       {.ImageType = 10, .Width = 30000, .Height = 15000, .PixelDepth = 32, .Data = Bytes(10, 0xFF)}},
      // 10240 bytes hold at most 2048 packets of 128 pixels: 262144, one row
      // of 512 fewer than claimed here (1 MiB of pixels, refused unallocated).
      {"run-length, one row more than the packets could carry",
       {.ImageType = 10, .Width = 512, .Height = 513, .PixelDepth = 32, .Data = Bytes(10240, 0xFF)}},
  };
  for (const TDataFailure& row : rows) {
    SCOPED_TRACE(row.Name);
    Messages.Messages.clear();
    // Reset before each load, so that Largest measures only this load's allocations.
    allocationprobe::Reset();
    EXPECT_FALSE(LoadFile(Tga(row.Spec)));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage("Couldn't read file \"tex.tga\".", "TGA File Error");
    // The largest allocation stays below 1 MiB, so the claimed sizes are refused before any buffer
    // for them is made.
    EXPECT_LT(allocationprobe::Largest(), 1u << 20) << "allocated for bytes the file does not hold";

    Messages.Messages.clear();
    allocationprobe::Reset();
    EXPECT_FALSE(LoadResource(Tga(row.Spec)));
    EXPECT_EQ(Id, kUntouched);
    // In resource mode the same rows report under the caption "BMP Unit" instead of "TGA File
    // Error".
    ExpectOnlyMessage("Unable to read from resource - tex.tga", "BMP Unit");
    EXPECT_LT(allocationprobe::Largest(), 1u << 20);
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(TgaReader, MissingFileHasTwoSpacesInItsText) {
  uint32_t id = kUntouched;
  // Called directly with a name the in-memory files do not hold. The id passed by reference must
  // stay as it was.
  EXPECT_FALSE(TextureFromTGA("maps\\nowhere.tga", id, false));
  EXPECT_EQ(id, kUntouched);
  // The text has two spaces before the dash, and the expectation requires them exactly.
  ExpectOnlyMessage("File not found  - maps\\nowhere.tga", "TGA Texture");
}

TEST_F(TgaReader, MissingResourceAndShortResourceHeader) {
  uint32_t id = kUntouched;
  EXPECT_FALSE(TextureFromTGA("nowhere.tga", id, true));
  EXPECT_EQ(id, kUntouched);
  ExpectOnlyMessage("File not found in resource - nowhere.tga", "TGA Texture");
  // Lengths 0, 1 and 17 are all shorter than the 18-byte header. In resource mode each one gives
  // the read message instead of an exception.
  for (size_t length : {0u, 1u, 17u}) {
    SCOPED_TRACE(length);
    Messages.Messages.clear();
    EXPECT_FALSE(LoadResource(texturetest::Prefix(Tga({.Width = 1, .Height = 1, .Data = {1, 2, 3}}), length)));
    EXPECT_EQ(Id, kUntouched);
    ExpectOnlyMessage("Unable to read from resource - tex.tga", "BMP Unit");
  }
}

TEST_F(TgaReader, FileShorterThanTheHeaderRaisesWithTheName) {
  for (size_t length : {0u, 1u, 17u}) {
    SCOPED_TRACE(length);
    Files.Add("short.tga", texturetest::Prefix(Tga({.Width = 1, .Height = 1, .Data = {1, 2, 3}}), length));
    uint32_t id = kUntouched;
    try {
      // Goes through TextureFromFile. A file shorter than its header raises ETextureError instead
      // of showing a message.
      TextureFromFile("short.tga", id, false);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "no ETextureError";
    } catch (const ETextureError& error) {
      EXPECT_EQ(error.FileName(), "short.tga");
      EXPECT_NE(std::string(error.what()).find("short.tga"), std::string::npos);
    }
    EXPECT_EQ(id, kUntouched);
    EXPECT_TRUE(Messages.Messages.empty());
    EXPECT_EQ(Files.OpenCount(), 0);
  }
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(TgaReader, ExistingFileThatCannotBeOpenedRaises) {
  // The locked file system is active for this test's scope only.
  TLockedFiles locked;
  uint32_t id = kUntouched;
  EXPECT_THROW(TextureFromFile("locked.tga", id, false), ETextureError);
  EXPECT_EQ(id, kUntouched);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(TgaReader, EveryPrefixOfGoodImagesEndsCleanly) {
  // The second image is a 3 × 2 picture with 6 pixels: a run of 2, a raw packet of 2, and a run of
  // 2.
  const Bytes images[] = {
      Tga({.Width = 2, .Height = 2, .PixelDepth = 32, .Data = Bytes(16, 5)}),
      Tga({.ImageType = 10, .Width = 3, .Height = 2, .Data = {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x81, 1, 1, 1}}),
  };
  for (const Bytes& good : images) {
    for (size_t length = 0; length <= good.size(); ++length) {
      SCOPED_TRACE(length);
      for (const bool fromResource : {false, true}) {
        Messages.Messages.clear();
        glrecord::Reset();
        const Bytes prefix = texturetest::Prefix(good, length);
        bool made = false;
        bool raised = false;
        try {
          made = fromResource ? LoadResource(prefix) : LoadFile(prefix);
        } catch (const ETextureError&) {
          raised = true;
        }
        // Only file mode raises, and only for prefixes shorter than the 18-byte header.
        EXPECT_EQ(raised, !fromResource && length < 18);
        // Only the complete image makes a texture. Every longer prefix short of the end is a read
        // failure.
        EXPECT_EQ(made, length == good.size());
        // A failure that does not raise shows exactly one message. A success or a raise shows
        // none.
        EXPECT_EQ(Messages.Messages.size(), made || raised ? 0u : 1u);
        // The recorder is reset each time, so a successful load always gets name 1.
        EXPECT_EQ(Id, made ? 1u : kUntouched);
        EXPECT_EQ(Files.OpenCount(), 0);
      }
    }
  }
}

}  // namespace
