// Large models load faster on huge pages: the arrays of a 67 MB file are
// mostly first-touch page faults, and glibc's malloc asks for transparent
// huge pages when its glibc.malloc.hugetlb tunable is 1 (the first load of
// that file took about 0.6 times the CPU time with it). Tunables are read
// only when a process starts, so a tool given one large file starts itself
// again with the tunable added; small files, where start-up is most of the
// time, never pay for the second start.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Batch.h"

namespace batch {
namespace {

constexpr off_t kLargeInput = off_t{32} << 20;
constexpr char kTunable[] = "glibc.malloc.hugetlb=1";

}  // namespace

void UseHugePagesForLargeInput(char** Argv, const std::string& Input) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string current = tunables != nullptr ? tunables : "";
  if (current.find("glibc.malloc.hugetlb=") != std::string::npos) return;
  struct stat status {};
  if (::stat(Input.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kLargeInput) return;
  const std::string wanted = current.empty() ? std::string(kTunable) : current + ":" + kTunable;
  if (::setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", Argv);
  // Not started again (no /proc): go on as we are.
}

}  // namespace batch
