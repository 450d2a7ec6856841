// bench_loadonce [FILE] [--checksum]: loads one model file with T3DModel::LoadFromFile and
// exits, so that the benchmark can read the peak memory of a fresh process
// doing nothing else. Without FILE it loads nothing: the process's own floor.
// Prints its peak resident set in bytes (VmHWM: the high-water mark of this
// program's own address space; ru_maxrss would also count the pages of the
// parent it was forked from) and the bytes of the arrays the model keeps.
// and the wall time of the load in milliseconds: the first load of a fresh
// process, page faults on every new page of memory included.
// With --checksum it prints instead one FNV-1a hash over every array of
// every object, so that a faster loader can be shown to load the same bits.
// No OpenGL context is made; the texture names the objects delete are 0.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "ModelArrays.h"

namespace {

long long PeakResidentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long long kilobytes = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) std::sscanf(line + 6, "%lld", &kilobytes);
  }
  std::fclose(status);
  return kilobytes < 0 ? -1 : kilobytes * 1024;
}

template <typename T>
void Hash(uint64_t& H, const std::vector<T>& Items) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Items.data());
  for (size_t i = 0; i < Items.size() * sizeof(T); ++i) H = (H ^ bytes[i]) * 1099511628211ull;
}

uint64_t ModelChecksum(const T3DModel& Model) {
  uint64_t h = 14695981039346656037ull;
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& o = *Model.Objects(i);
    Hash(h, o.Vertices);
    Hash(h, o.Normals);
    Hash(h, o.TexCoords);
    Hash(h, o.Faces);
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  size_t arrays = 0;
  double milliseconds = 0.0;
  {
    T3DModel model;
    if (argc >= 2) {
      const auto start = std::chrono::steady_clock::now();
      const bool loaded = model.LoadFromFile(argv[1]);
      milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!loaded) {
        std::fprintf(stderr, "bench_loadonce: cannot load %s\n", argv[1]);
        return 1;
      }
      if (argc >= 3 && std::strcmp(argv[2], "--checksum") == 0) {
        std::printf("%016llx\n", static_cast<unsigned long long>(ModelChecksum(model)));
        return 0;
      }
      arrays = bench::ModelArrayBytes(model);
    }
  }
  std::printf("%lld %zu %.3f\n", PeakResidentBytes(), arrays, milliseconds);
  return 0;
}
