// Large models load faster on huge pages: the arrays of a 67 MB file are
// mostly first-touch page faults, and glibc's malloc asks for transparent
// huge pages when its glibc.malloc.hugetlb tunable is 1 (the first load of
// that file took about 0.6 times the CPU time with it). Tunables are read
// only when a process starts, so a tool given one large file starts itself
// again with the tunable added; small files, where start-up is most of the
// time, never pay for the second start.
//
// A small file's picture is start-up too, and a fifth of a fresh render3ds
// went on first-touch faults of memory Mesa and the picture take from
// malloc: HeapOnHugePages puts the heap on huge pages from within the
// process, with no second start. It also keeps what the program frees, so a
// folder's files, loaded one after another, reuse the pages the previous one
// had instead of faulting in new ones.
#include <malloc.h>    // Required for: mallopt()
#include <sys/mman.h>  // Required for: madvise()
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Batch.h"

namespace batch {
namespace {

constexpr off_t kLargeInput = off_t{32} << 20;
constexpr char kTunable[] = "glibc.malloc.hugetlb=1";

// The blocks malloc takes from the heap rather than from mappings of their
// own: glibc's largest threshold, so frame buffers and pictures share the
// huge pages too.
constexpr int kHeapBlockLimit = 32 << 20;

bool TunableSet() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr && std::string(tunables).find("glibc.malloc.hugetlb=") != std::string::npos;
}

}  // namespace

void UseHugePagesForLargeInput(char** Argv, const std::string& Input) {
  if (TunableSet()) return;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string current = tunables != nullptr ? tunables : "";
  struct stat status {};
  if (::stat(Input.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kLargeInput) return;
  const std::string wanted = current.empty() ? std::string(kTunable) : current + ":" + kTunable;
  if (::setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", Argv);
  // Not started again (no /proc): go on as we are.
}

void HeapOnHugePages(size_t Reserve) {
  if (TunableSet()) return;  // glibc does it itself (or was told not to)
  // Large blocks from the heap, the heap grown by Reserve at once and never
  // handed back, so that the one range marked below is where the program's
  // memory comes from.
  if (mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit) == 0) return;  // not glibc's malloc (a sanitizer's)
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(Reserve) * 2);
  mallopt(M_TOP_PAD, static_cast<int>(Reserve));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(::sbrk(0));
  // More than the heap's first free block: malloc has to grow it. Volatile,
  // or the compiler drops the pair.
  void* volatile grow = std::malloc(1 << 20);
  std::free(grow);
  const uintptr_t end = reinterpret_cast<uintptr_t>(::sbrk(0));
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = begin & ~(page - 1);
  // Pages are only marked: untouched ones cost nothing, and where the
  // kernel has no huge page to give a fault takes a small one as before.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace batch
