// Resolving texture map names across the model's folder and the map folders.
#include "MapSearch.h"

#include <fcntl.h>  // Required for: open()

#include <climits>  // Required for: PATH_MAX
#include <cstdlib>  // Required for: realpath()

#include <algorithm>

#include "OpenBeneath.h"
#include "Slashes.h"

namespace {

std::string Join(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || Folder == ".") return Name;
  if (Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

// A folder of the search as given, or "." for an empty one.
std::string FolderName(const std::string& Folder) { return Folder.empty() ? std::string(".") : WithSlashes(Folder); }

// The canonical path (links followed, "." and ".." gone); empty when the
// path does not exist.
std::string Canonical(const std::string& Path) {
  char resolved[PATH_MAX];
  if (::realpath(Path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// Path with "." and ".." taken away as written, without asking the disk.
std::string Lexical(const std::string& Path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find('/', start);
    if (end == std::string::npos) end = Path.size();
    const std::string part = Path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += "/" + part;
  return joined.empty() ? "/" : joined;
}

bool HasParentPart(const std::string& Relative) {
  return Relative == ".." || Relative.rfind("../", 0) == 0 || Relative.find("/../") != std::string::npos ||
         (Relative.size() >= 3 && Relative.compare(Relative.size() - 3, 3, "/..") == 0);
}

TDiskFileSystem& Disk() {
  static TDiskFileSystem disk;
  return disk;
}

}  // namespace

bool IsAbsoluteMapName(const std::string& Name) {
  if (!Name.empty() && (Name[0] == '/' || Name[0] == '\\')) return true;
  const bool letter = Name.size() >= 2 && ((Name[0] >= 'A' && Name[0] <= 'Z') || (Name[0] >= 'a' && Name[0] <= 'z'));
  return letter && Name[1] == ':';
}

TMapSearchFileSystem::TMapSearchFileSystem(TMapSearchOptions Options, TFileSystem* InnerFileSystem)
    : Settings(std::move(Options)), Inner(InnerFileSystem != nullptr ? InnerFileSystem : &Disk()) {
  Settings.ModelFolder = FolderName(Settings.ModelFolder);
  for (std::string& folder : Settings.MapFolders) folder = FolderName(folder);
  if (!Settings.Confine) return;
  // The folders are held open: every name is then opened below the folder
  // itself, whatever its path comes to lead to meanwhile. One that does not
  // exist holds nothing.
  std::vector<std::string> folders{Settings.ModelFolder};
  folders.insert(folders.end(), Settings.MapFolders.begin(), Settings.MapFolders.end());
  for (const std::string& folder : folders) {
    mapsearch::TDescriptor handle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (handle.Valid()) Roots.push_back({folder, Canonical(folder), std::move(handle)});
  }
}

TMapSearchFileSystem::~TMapSearchFileSystem() = default;

std::unique_ptr<TFileBackend> TMapSearchFileSystem::OpenConfined(const std::string& Name, std::string* Path) {
  if (Name.empty() || IsAbsoluteMapName(Name)) return nullptr;
  // A name with a backslash is first the file of that very name (the model
  // a user named may hold one), then the Windows path it spells.
  std::vector<std::string> spellings;
  if (Name.find('\\') != std::string::npos && Name.find('/') == std::string::npos) spellings.push_back(Name);
  spellings.push_back(WithSlashes(Name));
  const auto openBelow = [&](const TRoot& Root, const std::string& Relative) {
    std::string found;
    std::unique_ptr<TFileBackend> file =
        RegularFileBackend(mapsearch::OpenForReadingBeneath(Root.Handle.Get(), Relative, &found));
    if (file && Path != nullptr) *Path = Join(Root.Folder, found);
    return file;
  };
  for (const TRoot& root : Roots) {
    for (const std::string& relative : spellings) {
      if (std::unique_ptr<TFileBackend> file = openBelow(root, relative)) return file;
      // ".." may climb from one folder of the search into another
      // ("..\textures\wood.bmp" from the models): that one opens it, below
      // its own handle. A folder is inside another only up to a "/".
      if (!HasParentPart(relative) || root.Canonical.empty()) continue;
      const std::string lexical = Lexical(root.Canonical + "/" + relative);
      for (const TRoot& other : Roots) {
        const std::string prefix = other.Canonical == "/" ? "/" : other.Canonical + "/";
        if (other.Canonical.empty() || lexical.compare(0, prefix.size(), prefix) != 0) continue;
        if (std::unique_ptr<TFileBackend> file = openBelow(other, lexical.substr(prefix.size()))) return file;
      }
    }
  }
  return nullptr;
}

std::string TMapSearchFileSystem::Resolve(const std::string& Name) {
  if (Name.empty()) return {};
  if (Settings.Confine) {
    std::string path;
    return OpenConfined(Name, &path) ? path : std::string();
  }
  if (IsAbsoluteMapName(Name)) {
    const std::string path = ResolveFileName(Name);
    return Inner->Exists(path) ? path : std::string();
  }
  std::vector<std::string> folders{Settings.ModelFolder};
  folders.insert(folders.end(), Settings.MapFolders.begin(), Settings.MapFolders.end());
  for (const std::string& folder : folders) {
    const std::string candidate = ResolveFileName(Join(folder, Name));
    if (Inner->Exists(candidate)) return candidate;
  }
  return {};
}

std::unique_ptr<TFileBackend> TMapSearchFileSystem::Open(const std::string& Name) {
  if (Settings.Confine) return OpenConfined(Name, nullptr);
  const std::string path = Resolve(Name);
  if (path.empty()) return nullptr;
  return Inner->Open(path);
}

bool TMapSearchFileSystem::Exists(const std::string& Name) {
  if (Settings.Confine) return OpenConfined(Name, nullptr) != nullptr;
  return !Resolve(Name).empty();
}
