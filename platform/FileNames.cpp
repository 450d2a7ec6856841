// Resolving file names written on Windows (backslashes, any letter case)
// against a case-sensitive file system.
#include "FileAccess.h"

#include <dirent.h>    // Required for: opendir(), readdir()
#include <sys/stat.h>  // Required for: stat()

#include <algorithm>

#include "AsciiCase.h"

namespace {

bool PathExists(const std::string& Path) {
  struct stat info {};
  return ::stat(Path.c_str(), &info) == 0;
}

// The one entry of Directory whose name equals Component but for letter case;
// empty when there is none or more than one.
std::string UniqueCaseMatch(const std::string& Directory, const std::string& Component) {
  DIR* dir = ::opendir(Directory.empty() ? "." : Directory.c_str());
  if (dir == nullptr) return {};
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (SameIgnoringAsciiCase(name, Component)) {
      match = name;
      ++matches;
    }
  }
  ::closedir(dir);
  return matches == 1 ? match : std::string();
}

}  // namespace

std::string ResolveFileName(const std::string& Name) {
  // A name that exists as it is given is that file, backslashes and all: the
  // file a user names on Linux may hold one in its own name.
  if (Name.find('\\') != std::string::npos && PathExists(Name)) return Name;
  std::string path = Name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || PathExists(path)) return path;

  // Walk the components, taking each as it is where it exists and otherwise
  // its unique case-insensitive match.
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t start = path[0] == '/' ? 1 : 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty()) {
      const std::string prefix = resolved;
      std::string candidate = prefix + component;
      if (component != "." && component != ".." && !PathExists(candidate)) {
        const std::string match = UniqueCaseMatch(prefix, component);
        if (match.empty()) return path;
        candidate = prefix + match;
      }
      resolved = candidate;
      if (end < path.size()) resolved += '/';
    }
    start = end + 1;
  }
  return resolved;
}
