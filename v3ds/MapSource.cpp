// Finding a map's bytes: supplied maps by the tools' name rules, the disk
// through the map search, the caller's callback.
#include "MapSource.h"

#include <algorithm>

#include "AsciiCase.h"

namespace v3ds {

TMapSource::TMapSource(const TOptions& Options, const std::string* ModelFolder, uint64_t SizeLimit)
    : Settings(Options), Limit(SizeLimit) {
  if (ModelFolder != nullptr) {
    Disk = std::make_unique<TMapSearchFileSystem>(
        TMapSearchOptions{.ModelFolder = *ModelFolder, .MapFolders = Options.MapFolders, .Confine = Options.Confine});
  }
}

// The exact name first; else the one entry that differs only in letter case
// (two such entries name no map: which one the author meant is unknown).
const TMapEntry* TMapSource::Supplied(const std::string& Name) const {
  const std::string wanted = WithSlashes(Name);
  const TMapEntry* caseMatch = nullptr;
  int caseMatches = 0;
  for (const TMapEntry& entry : Settings.Maps) {
    const std::string key = WithSlashes(entry.Name);
    if (key == wanted) return &entry;
    if (SameIgnoringAsciiCase(key, wanted)) {
      caseMatch = &entry;
      ++caseMatches;
    }
  }
  return caseMatches == 1 ? caseMatch : nullptr;
}

TFound TMapSource::Find(const std::string& Name, TMapBytes& Out) {
  Out = {};
  if (const TMapEntry* entry = Supplied(Name)) {
    if (entry->Size > Limit) return TFound::TooLarge;
    Out.Data = static_cast<const uint8_t*>(entry->Data);
    Out.Size = entry->Data != nullptr ? entry->Size : 0;
    Out.Path = entry->Name;
    return TFound::Yes;
  }
  if (Disk) {
    if (std::unique_ptr<TFileBackend> file = Disk->Open(Name)) {
      const int64_t size = file->Size();
      if (size < 0) return TFound::Unreadable;
      if (static_cast<uint64_t>(size) > Limit) return TFound::TooLarge;
      Out.Owned.resize(static_cast<size_t>(size));
      const int64_t got = size > 0 ? file->Read(Out.Owned.data(), size) : 0;
      if (got < 0) return TFound::Unreadable;
      Out.Owned.resize(static_cast<size_t>(got));
      Out.Data = Out.Owned.data();
      Out.Size = Out.Owned.size();
      Out.Path = Disk->Resolve(Name);
      if (Out.Path.empty()) Out.Path = Name;
      return TFound::Yes;
    }
  }
  if (Settings.ReadMap) {
    const void* data = nullptr;
    size_t size = 0;
    if (Settings.ReadMap(Name, data, size)) {
      if (size > Limit) return TFound::TooLarge;
      Out.Data = static_cast<const uint8_t*>(data);
      Out.Size = data != nullptr ? size : 0;
      Out.Path = Name;
      return TFound::Yes;
    }
  }
  return TFound::No;
}

}  // namespace v3ds
