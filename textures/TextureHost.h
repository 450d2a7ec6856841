// Where the model reader's texture names come from and go: the reader asks
// the host to load a material's map into a texture name, and an object's
// destruction asks it to delete the name. In a program that links the
// texture readers the host is OpenGL (TextureFromFile, glDeleteTextures); a
// load that must not touch OpenGL (a library reading files on any thread)
// puts a host of its own on its thread for the length of the load.
#pragma once

#include <cstdint>
#include <string>

class TTextureHost {
 public:
  virtual ~TTextureHost() = default;
  // Loads FileName into TextureId. The result is the material's HasTexture.
  // May raise ETextureError, which the reader reports as a broken picture.
  virtual bool Load(const std::string& FileName, uint32_t& TextureId) = 0;
  virtual void Delete(uint32_t TextureId) = 0;
};

// The host of the loads on this thread (nullptr: the process's own again).
// Returns the one in place.
TTextureHost* SetThreadTextureHost(TTextureHost* Host);
// The process's host, installed once by the texture readers' library while
// the program starts; nullptr leaves texture loading a silent no-op.
void SetProcessTextureHost(TTextureHost* Host);

// Through this thread's host, else the process's; without either a map loads
// nothing and deleting does nothing.
bool HostLoadTexture(const std::string& FileName, uint32_t& TextureId);
void HostDeleteTexture(uint32_t TextureId);

// Installs Host on this thread for the life of the object.
class TScopedTextureHost {
 public:
  explicit TScopedTextureHost(TTextureHost& Host) : Previous(SetThreadTextureHost(&Host)) {}
  ~TScopedTextureHost() { SetThreadTextureHost(Previous); }
  TScopedTextureHost(const TScopedTextureHost&) = delete;
  TScopedTextureHost& operator=(const TScopedTextureHost&) = delete;

 private:
  TTextureHost* Previous;
};
