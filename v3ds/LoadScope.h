// What one headless load puts on its own thread for its length: a file system
// of its own, a message route that collects the loader's boxes as data, and a
// texture host that uploads nothing (the maps are decoded after the walk).
// Nothing of the process is touched, so loads on other threads and the
// program's own boxes and textures go on as before.
#pragma once

#include <functional>
#include <string>

#include "FileAccess.h"
#include "MessageBox.h"
#include "TextureHost.h"

namespace v3ds {

class TLoadScope {
 public:
  TLoadScope(TFileSystem& Files, TMessageBoxHandler Messages);
  ~TLoadScope();
  TLoadScope(const TLoadScope&) = delete;
  TLoadScope& operator=(const TLoadScope&) = delete;

 private:
  // Keeps the material's map name (the loader records it) and loads no
  // picture; deleting a name that was never made does nothing.
  class TNoUploadHost : public TTextureHost {
   public:
    bool Load(const std::string&, uint32_t&) override { return false; }
    void Delete(uint32_t) override {}
  };

  TMessageBoxHandler Handler;
  TNoUploadHost Host;
  TFileSystem* PreviousFiles;
  const TMessageBoxHandler* PreviousHandler;
  TTextureHost* PreviousHost;
};

}  // namespace v3ds
