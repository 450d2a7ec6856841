// Opening a name below a folder held open, so that what is opened is the very
// file that was checked: nothing resolves a path first and opens it later,
// when a link may have been swapped in between.
//
// Where the kernel has openat2 (Linux 5.6 on), it resolves the whole name with
// RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS: ".." that climbs out, absolute
// symbolic links and links that lead out all fail, links that stay below are
// followed. Elsewhere the name is walked one component at a time from the
// folder with O_NOFOLLOW, ".." never above the folder, and symbolic links are
// not followed at all.
#pragma once

#include <string>

namespace mapsearch {

// A descriptor that closes itself. Move-only.
class TDescriptor {
 public:
  TDescriptor() = default;
  explicit TDescriptor(int Descriptor) : Fd(Descriptor) {}
  ~TDescriptor();
  TDescriptor(TDescriptor&& Other) noexcept : Fd(Other.Release()) {}
  TDescriptor& operator=(TDescriptor&& Other) noexcept;
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;

  int Get() const { return Fd; }
  bool Valid() const { return Fd >= 0; }
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }

 private:
  int Fd = -1;
};

// Opens Relative ('/' between components; no leading '/') below Folder with
// Flags (open()'s flags; O_CLOEXEC is added). -1 with errno set when it is
// missing or leads out (EXDEV, ELOOP).
int OpenBeneath(int Folder, const std::string& Relative, int Flags);

// Relative with every component that does not exist as written replaced by
// the one entry of its folder that matches it but for ASCII letter case;
// empty when some component has no such single match. Only folders below
// Folder are listed.
std::string MatchCaseBeneath(int Folder, const std::string& Relative);

// Opens Relative below Folder for reading, as written or else as
// MatchCaseBeneath finds it: the descriptor, or -1.
int OpenForReadingBeneath(int Folder, const std::string& Relative, std::string* Found = nullptr);

// Tests switch openat2 off to run the component walk on any kernel; true
// restores the kernel's choice.
void UseOpenat2IfAvailable(bool Use);

}  // namespace mapsearch
