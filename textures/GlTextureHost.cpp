// The OpenGL texture host, installed while the program starts in every
// program that links the texture readers (the library is linked whole, so
// this file is always part of it): maps are read with TextureFromFile and
// names deleted with glDeleteTextures, as the model reader always did.
#include <GL/gl.h>  // Required for: glDeleteTextures()

#include "TextureHost.h"
#include "Textures.h"

namespace {

class TGlTextureHost : public TTextureHost {
 public:
  bool Load(const std::string& FileName, uint32_t& TextureId) override {
    return TextureFromFile(FileName, TextureId, false);
  }
  void Delete(uint32_t TextureId) override {
    const GLuint texture = TextureId;
    glDeleteTextures(1, &texture);
  }
};

TGlTextureHost GlHost;
[[maybe_unused]] const bool Installed = (SetProcessTextureHost(&GlHost), true);

}  // namespace
