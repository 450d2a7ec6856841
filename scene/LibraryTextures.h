// The pictures of a scene the headless library loaded, made into textures as
// the viewer makes its own (mip-mapped, linear filters, modulated), for the
// loader's walk of the same file: installed as the walk's texture host, each
// material's map becomes the texture of the picture the library decoded for
// that name, so every format the library reads draws, and a map it could not
// decode draws as no map. Needs the OpenGL context current from the first
// Load to the destructor, which deletes every texture made.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "TextureHost.h"
#include "viewer3ds/v3ds.hpp"

class TLibraryTextures : public TTextureHost {
 public:
  // Scene must outlive this host.
  explicit TLibraryTextures(const v3ds::TScene& Scene);
  ~TLibraryTextures() override;
  TLibraryTextures(const TLibraryTextures&) = delete;
  TLibraryTextures& operator=(const TLibraryTextures&) = delete;

  // One texture per picture, however many materials name it.
  bool Load(const std::string& FileName, uint32_t& TextureId) override;
  // The textures live until the host goes.
  void Delete(uint32_t) override {}

 private:
  const v3ds::TScene& Source;
  std::unordered_map<std::string, uint32_t> Made;  // by name with slashes; 0: not made
};
