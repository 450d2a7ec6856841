// Where a load finds the bytes of the maps its file names: the caller's maps
// in memory, then (loads from a file) the disk under the model's folder and
// the map folders with their confinement, then the caller's callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MapSearch.h"
#include "Slashes.h"
#include "viewer3ds/v3ds.hpp"

namespace v3ds {

struct TMapBytes {
  std::vector<uint8_t> Owned;  // bytes read from the disk
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  std::string Path;  // the file, or the caller's key
};

enum class TFound { Yes, No, TooLarge, Unreadable };

class TMapSource {
 public:
  // ModelFolder is null for loads from memory, which never touch the disk.
  // A map larger than SizeLimit bytes is not read.
  TMapSource(const TOptions& Options, const std::string* ModelFolder, uint64_t SizeLimit);

  TFound Find(const std::string& Name, TMapBytes& Out);

 private:
  const TMapEntry* Supplied(const std::string& Name) const;

  const TOptions& Settings;
  std::unique_ptr<TMapSearchFileSystem> Disk;
  uint64_t Limit;
};

}  // namespace v3ds
