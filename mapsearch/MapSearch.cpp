// Resolving texture map names across the model's folder and the map folders.
#include "MapSearch.h"

#include <climits>  // Required for: PATH_MAX
#include <cstdlib>  // Required for: realpath()

#include <algorithm>

namespace {

std::string WithSlashes(std::string Name) {
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

// The canonical path (links followed, "." and ".." gone); empty when the
// path does not exist.
std::string Canonical(const std::string& Path) {
  char resolved[PATH_MAX];
  if (::realpath(Path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string Join(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || Folder == ".") return Name;
  if (Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

// A folder of the search as given, or "." for an empty one.
std::string FolderName(const std::string& Folder) { return Folder.empty() ? std::string(".") : WithSlashes(Folder); }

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
  std::vector<std::string> folders{Settings.ModelFolder};
  folders.insert(folders.end(), Settings.MapFolders.begin(), Settings.MapFolders.end());
  for (const std::string& folder : folders) {
    // A folder that does not exist holds nothing.
    std::string root = Canonical(folder);
    if (root.empty()) continue;
    if (root.back() != '/') root += '/';
    Roots.push_back(root);
  }
}

bool TMapSearchFileSystem::Inside(const std::string& Path) const {
  const std::string real = Canonical(Path);
  if (real.empty()) return false;
  return std::any_of(Roots.begin(), Roots.end(),
                     [&](const std::string& root) { return real.compare(0, root.size(), root) == 0; });
}

std::string TMapSearchFileSystem::Resolve(const std::string& Name) {
  if (Name.empty()) return {};
  if (IsAbsoluteMapName(Name)) {
    if (Settings.Confine) return {};
    const std::string path = ResolveFileName(Name);
    return Inner->Exists(path) ? path : std::string();
  }
  std::vector<std::string> folders{Settings.ModelFolder};
  folders.insert(folders.end(), Settings.MapFolders.begin(), Settings.MapFolders.end());
  for (const std::string& folder : folders) {
    // The disk's own resolution of letter case and backslashes, so the
    // confinement looks at the very file that would be opened.
    const std::string candidate = ResolveFileName(Join(folder, Name));
    if (Settings.Confine && !Inside(candidate)) continue;
    if (Inner->Exists(candidate)) return candidate;
  }
  return {};
}

std::unique_ptr<TFileBackend> TMapSearchFileSystem::Open(const std::string& Name) {
  const std::string path = Resolve(Name);
  if (path.empty()) return nullptr;
  return Inner->Open(path);
}

bool TMapSearchFileSystem::Exists(const std::string& Name) { return !Resolve(Name).empty(); }
