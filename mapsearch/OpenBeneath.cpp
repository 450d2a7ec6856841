// Opening below a folder handle: openat2 where the kernel has it, else a walk
// one component at a time.
#include "OpenBeneath.h"

#include <dirent.h>        // Required for: fdopendir(), readdir(), closedir()
#include <fcntl.h>         // Required for: openat(), O_* flags
#include <sys/syscall.h>   // Required for: SYS_openat2
#if __has_include(<linux/openat2.h>) && defined(SYS_openat2)
#include <linux/openat2.h>  // Required for: struct open_how, RESOLVE_*
#define V3DS_HAVE_OPENAT2 1
#endif
#include <unistd.h>        // Required for: syscall(), close()

#include <atomic>
#include <cerrno>
#include <vector>

#include "AsciiCase.h"

namespace mapsearch {

namespace {

// -1 not yet known, 0 the kernel has no openat2 (or tests said not to use
// it), 1 it has.
std::atomic<int> Openat2State{-1};

std::vector<std::string> Components(const std::string& Relative) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Relative.size()) {
    size_t end = Relative.find('/', start);
    if (end == std::string::npos) end = Relative.size();
    if (end > start) parts.push_back(Relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

#ifdef V3DS_HAVE_OPENAT2
int Openat2(int Folder, const std::string& Relative, int Flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(Flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = -1;
  do {
    fd = static_cast<int>(::syscall(SYS_openat2, Folder, Relative.c_str(), &how, sizeof how));
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return fd;
}
#else
// Platforms without the call (the browser build) take the walk below.
int Openat2(int, const std::string&, int) {
  errno = ENOSYS;
  return -1;
}
#endif

// The walk for kernels without openat2: each folder opened from the one
// before with O_NOFOLLOW, so no link is followed, and ".." goes back to the
// folder before, never above Folder.
int Walk(int Folder, const std::string& Relative, int Flags) {
  const std::vector<std::string> parts = Components(Relative);
  std::vector<TDescriptor> chain;  // the folders below Folder, in order
  const auto current = [&] { return chain.empty() ? Folder : chain.back().Get(); };
  // The name's last component that is a name of its own, to be opened with Flags.
  size_t last = parts.size();
  while (last > 0 && (parts[last - 1] == "." || parts[last - 1] == "..")) --last;
  const bool endsInName = last > 0 && last == parts.size();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (chain.empty()) {
        errno = EXDEV;
        return -1;
      }
      chain.pop_back();
      continue;
    }
    if (endsInName && i + 1 == parts.size()) return ::openat(current(), part.c_str(), Flags | O_NOFOLLOW | O_CLOEXEC);
    const int fd = ::openat(current(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    chain.emplace_back(fd);
  }
  // The name ends in a folder ("", "x/..", "."): that folder itself.
  return ::openat(current(), ".", Flags | O_CLOEXEC);
}

bool HaveOpenat2(int Folder) {
  int state = Openat2State.load();
  if (state >= 0) return state == 1;
  // Probe once: the folder itself.
  const int fd = Openat2(Folder, ".", O_PATH);
  // ENOSYS: an older kernel; EPERM: a sandbox's filter that does not know it.
  state = (fd < 0 && (errno == ENOSYS || errno == EPERM)) ? 0 : 1;
  if (fd >= 0) ::close(fd);
  int unknown = -1;
  Openat2State.compare_exchange_strong(unknown, state);
  return Openat2State.load() == 1;
}

// The one entry of the folder open as Listed whose name matches Component
// but for letter case; empty when none or several do.
std::string UniqueCaseMatch(int Listed, const std::string& Component) {
  DIR* dir = ::fdopendir(Listed);
  if (dir == nullptr) {
    ::close(Listed);
    return {};
  }
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && SameIgnoringAsciiCase(name, Component)) {
      match = name;
      ++matches;
    }
  }
  ::closedir(dir);
  return matches == 1 ? match : std::string();
}

}  // namespace

TDescriptor::~TDescriptor() {
  if (Fd >= 0) ::close(Fd);
}

TDescriptor& TDescriptor::operator=(TDescriptor&& Other) noexcept {
  if (this != &Other) {
    if (Fd >= 0) ::close(Fd);
    Fd = Other.Release();
  }
  return *this;
}

void UseOpenat2IfAvailable(bool Use) { Openat2State.store(Use ? -1 : 0); }

int OpenBeneath(int Folder, const std::string& Relative, int Flags) {
  if (!Relative.empty() && Relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  const std::string name = Relative.empty() ? std::string(".") : Relative;
  if (HaveOpenat2(Folder)) {
    const int fd = Openat2(Folder, name, Flags);
    if (fd >= 0 || errno != ENOSYS) return fd;
    Openat2State.store(0);
  }
  return Walk(Folder, name, Flags);
}

std::string MatchCaseBeneath(int Folder, const std::string& Relative) {
  std::string resolved;
  for (const std::string& part : Components(Relative)) {
    std::string candidate = resolved.empty() ? part : resolved + "/" + part;
    if (part != "." && part != "..") {
      const int probe = OpenBeneath(Folder, candidate, O_PATH);
      if (probe >= 0) {
        ::close(probe);
      } else {
        if (errno != ENOENT) return {};
        const int listed = OpenBeneath(Folder, resolved, O_RDONLY | O_DIRECTORY);
        if (listed < 0) return {};
        const std::string match = UniqueCaseMatch(listed, part);
        if (match.empty()) return {};
        candidate = resolved.empty() ? match : resolved + "/" + match;
      }
    }
    resolved = std::move(candidate);
  }
  return resolved;
}

int OpenForReadingBeneath(int Folder, const std::string& Relative, std::string* Found) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  int fd = OpenBeneath(Folder, Relative, kFlags);
  std::string name = Relative;
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    name = MatchCaseBeneath(Folder, Relative);
    if (!name.empty()) fd = OpenBeneath(Folder, name, kFlags);
  }
  if (fd >= 0 && Found != nullptr) *Found = name;
  return fd;
}

}  // namespace mapsearch
