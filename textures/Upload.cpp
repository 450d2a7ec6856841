// UploadTexture: one texture name with its state and its mipmaps, built from
// a pixel buffer while the OpenGL context is current.
#include <GL/gl.h>   // Required for: glGenTextures(), glBindTexture(), glTexEnvi(), glTexParameteri(), glPixelStorei()
#include <GL/glu.h>  // Required for: gluBuild2DMipmaps()

#include "ImageSource.h"
#include "TextureSink.h"
#include "Textures.h"

namespace {

TTextureSink* InstalledSink = nullptr;

constexpr int kDefaultAlignment = 4;  // GL_UNPACK_ALIGNMENT as the system leaves it

size_t RowStart(size_t RowBytes, size_t Alignment) { return (RowBytes + Alignment - 1) / Alignment * Alignment; }

int Components(uint16_t Format) { return Format == GL_RGBA ? 4 : 3; }

}  // namespace

TTextureSink* SetTextureSink(TTextureSink* Sink) {
  TTextureSink* previous = InstalledSink;
  InstalledSink = Sink;
  return previous;
}

uint32_t UploadTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels) {
  return UploadTexture(Width, Height, Format, Pixels, kDefaultAlignment);
}

uint32_t UploadTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels, int RowAlignment) {
  if (RowAlignment != 1 && RowAlignment != 2 && RowAlignment != 8) RowAlignment = kDefaultAlignment;
  const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(Components(Format));
  if (InstalledSink != nullptr) {
    return InstalledSink->Take(Width, Height, Format == GL_RGBA ? GL_RGBA : GL_RGB, static_cast<const uint8_t*>(Pixels),
                               RowStart(rowBytes, static_cast<size_t>(RowAlignment)));
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  // Only where the caller's rows start elsewhere than OpenGL would look for
  // them is the unpack alignment changed, and only for the build.
  // Other values than 1, 2, 4 and 8, which OpenGL would refuse, count as 4
  // (decided above, where the sink is served the same way).
  const bool ownAlignment = RowAlignment != kDefaultAlignment && Height > 1 &&
                            RowStart(rowBytes, static_cast<size_t>(RowAlignment)) != RowStart(rowBytes, kDefaultAlignment);
  if (ownAlignment) glPixelStorei(GL_UNPACK_ALIGNMENT, RowAlignment);
  // The readers refuse larger pictures with their messages; one that comes
  // here all the same gets a name without pixels rather than GLU reading
  // outside it.
  const bool fits = RowStart(rowBytes, static_cast<size_t>(RowAlignment)) * Height <= textures::kMaxPixelBytes;
  // Without a current context every call above does nothing, but GLU's
  // mipmap builder asks for the version first and cannot cope with no answer:
  // the picture then simply goes nowhere, like the rest of the calls.
  if (fits && glGetString(GL_VERSION) != nullptr) {
    if (Format == GL_RGBA) {
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Pixels);
    } else {
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
    }
  }
  if (ownAlignment) glPixelStorei(GL_UNPACK_ALIGNMENT, kDefaultAlignment);
  return name;
}

void SwapRedBlue(uint8_t* Pixels, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, Pixels += 3) {
    const uint8_t blue = Pixels[0];
    Pixels[0] = Pixels[2];
    Pixels[2] = blue;
  }
}

void CopyPixelFromBGR(const uint8_t* Source, uint8_t* Destination, int BytesPerPixel) {
  Destination[0] = Source[2];
  Destination[1] = Source[1];
  Destination[2] = Source[0];
  if (BytesPerPixel == 4) Destination[3] = Source[3];
}
