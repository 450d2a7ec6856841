// The texture host seam: this thread's host first, then the process's.
#include "TextureHost.h"

#include <atomic>

namespace {

// Written only by SetThreadTextureHost. Each thread starts with none and so falls back to the
// process host.
thread_local TTextureHost* ThreadHost = nullptr;
std::atomic<TTextureHost*> ProcessHost{nullptr};

// A thread host, when set, shadows the process host completely. The acquire load pairs with the
// release store in SetProcessTextureHost.
TTextureHost* CurrentHost() { return ThreadHost != nullptr ? ThreadHost : ProcessHost.load(std::memory_order_acquire); }

}  // namespace

TTextureHost* SetThreadTextureHost(TTextureHost* Host) {
  TTextureHost* previous = ThreadHost;
  ThreadHost = Host;
  return previous;
}

void SetProcessTextureHost(TTextureHost* Host) { ProcessHost.store(Host, std::memory_order_release); }

bool HostLoadTexture(const std::string& FileName, uint32_t& TextureId) {
  TTextureHost* host = CurrentHost();
  // With no host the result is false and TextureId keeps its value, so the material gets no
  // texture.
  return host != nullptr && host->Load(FileName, TextureId);
}

void HostDeleteTexture(uint32_t TextureId) {
  if (TTextureHost* host = CurrentHost()) host->Delete(TextureId);
}
