// TextureFromFile: the one entry the rest of the system calls, which picks a
// reader by the last four characters of the name.
#include "Textures.h"

namespace {

// The last four characters with a-z in upper case; empty for shorter names.
std::string Extension(const std::string& FileName) {
  if (FileName.size() < 4) return {};
  std::string extension = FileName.substr(FileName.size() - 4);
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return extension;
}

}  // namespace

bool TextureFromFile(const std::string& FileName, uint32_t& TextureId, bool FromResource) {
  const std::string extension = Extension(FileName);
  if (extension == ".BMP") return TextureFromBMP(FileName, TextureId, FromResource);
  if (extension == ".JPG") return TextureFromJPEG(FileName, TextureId, FromResource);
  if (extension == ".TGA") return TextureFromTGA(FileName, TextureId, FromResource);
  return false;  // any other name loads nothing, silently
}
