// The resource registry: a map from (name, type) to a block of bytes.
#include "Resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "AsciiCase.h"

namespace {

struct TBlock {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  std::shared_ptr<std::vector<uint8_t>> Owned;  // set for run-time blocks
};

std::map<std::pair<std::string, std::string>, TBlock>& Registry() {
  static std::map<std::pair<std::string, std::string>, TBlock> registry;
  return registry;
}

}  // namespace

void RegisterStaticResource(const char* Name, const char* Type, const uint8_t* Data, size_t Size) {
  Registry()[{Name, Type}] = TBlock{Data, Size, nullptr};
}

void RegisterResource(const std::string& Name, const std::string& Type, std::vector<uint8_t> Bytes) {
  auto owned = std::make_shared<std::vector<uint8_t>>(std::move(Bytes));
  Registry()[{Name, Type}] = TBlock{owned->data(), owned->size(), owned};
}

void UnregisterResource(const std::string& Name, const std::string& Type) { Registry().erase({Name, Type}); }

// Names and types are looked up as files are: the exact one when it is
// there, else the one entry that equals them but for ASCII letter case (two
// such entries make neither the one).
std::optional<TResourceStream> TResourceStream::Open(const std::string& Name, const std::string& Type) {
  auto found = Registry().find({Name, Type});
  if (found == Registry().end()) {
    int matches = 0;
    for (auto entry = Registry().begin(); entry != Registry().end(); ++entry) {
      if (SameIgnoringAsciiCase(entry->first.first, Name) && SameIgnoringAsciiCase(entry->first.second, Type)) {
        found = entry;
        ++matches;
      }
    }
    if (matches != 1) return std::nullopt;
  }
  return TResourceStream(found->second.Data, found->second.Size);
}

bool TResourceStream::ReadExact(void* Destination, size_t Count) {
  if (Count > Remaining()) return false;
  if (Count > 0) std::memcpy(Destination, Data + Pos, Count);
  Pos += Count;
  return true;
}
