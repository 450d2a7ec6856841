// Where uploaded pictures go instead of OpenGL. Tools that read a model
// without drawing it (a converter writing the pictures into another file)
// install a sink; every reader's UploadTexture then hands its pixels there
// and makes no OpenGL call. With no sink installed, uploads go to OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>

class TTextureSink {
 public:
  virtual ~TTextureSink() = default;
  // One picture as a reader hands it to the upload: Width x Height pixels of
  // Format GL_RGB (3 bytes) or GL_RGBA (4 bytes), rows from texture row 0 up,
  // each row starting RowStride bytes after the one before it (the last row
  // holds exactly Width pixels). Returns the texture name the reader stores.
  virtual uint32_t Take(uint16_t Width, uint16_t Height, uint16_t Format, const uint8_t* Pixels,
                        size_t RowStride) = 0;
};

// Installs Sink (nullptr sends uploads to OpenGL again); returns the one in place.
TTextureSink* SetTextureSink(TTextureSink* Sink);
