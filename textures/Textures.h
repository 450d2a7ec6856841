// The texture library: turns a BMP, JPEG or TGA image, from a file or from a
// named resource of the program, into a mip-mapped OpenGL texture name. Image
// files are untrusted input. The OpenGL context must be current.
//
// Every reader reports the failures it detects with one message box and a
// false result, leaving TextureId as it was. Two failures are raised instead,
// as ETextureError: a TGA file that exists but cannot be opened or is shorter
// than its header, and JPEG picture data that fails to decode after a good
// header. Whatever a reader opened or allocated is released on every path.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Raised by the two reader failures that are not reported with a box.
class ETextureError : public std::runtime_error {
 public:
  ETextureError(const std::string& FileName, const std::string& Reason)
      : std::runtime_error(Reason + ": " + FileName), File(FileName), Why(Reason) {}
  const std::string& FileName() const { return File; }
  const std::string& Reason() const { return Why; }

 private:
  std::string File;
  std::string Why;
};

// Picks the reader by the last four characters of FileName in any letter
// case (".BMP", ".JPG", ".TGA"); any other name loads nothing, silently.
bool TextureFromFile(const std::string& FileName, uint32_t& TextureId, bool FromResource);
bool TextureFromBMP(const std::string& FileName, uint32_t& TextureId, bool FromResource);
bool TextureFromJPEG(const std::string& FileName, uint32_t& TextureId, bool FromResource);
bool TextureFromTGA(const std::string& FileName, uint32_t& TextureId, bool FromResource);

// Creates a texture name, sets its state and builds its mipmaps from Pixels
// (Format GL_RGB or GL_RGBA, rows from texture row 0 up). Returns the name.
// Rows start on 4-byte boundaries, OpenGL's default unpack alignment, which
// the upload leaves as it is: GL_RGB rows of a width that is not a multiple
// of 4 must be padded. Pixels must hold every byte that OpenGL reads.
uint32_t UploadTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels);
// The same for rows that start every RowAlignment bytes (1, 2, 4 or 8). Where
// that puts rows elsewhere than the default would, the unpack alignment is
// set to RowAlignment just around the mipmap build and then put back to 4.
// Any other RowAlignment counts as 4.
uint32_t UploadTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels, int RowAlignment);
// Exchanges the first and third byte of Count consecutive 3-byte pixels.
void SwapRedBlue(uint8_t* Pixels, int32_t Count);
// BGR(A) to RGB(A) for one pixel of BytesPerPixel (3 or 4) bytes.
void CopyPixelFromBGR(const uint8_t* Source, uint8_t* Destination, int BytesPerPixel);
