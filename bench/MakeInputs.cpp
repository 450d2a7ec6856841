// bench_inputs FOLDER: writes the benchmark's input files (models of 1, 10 and
// 30 objects of 65535 vertices and faces, the 1024 x 1024 pictures) into
// FOLDER, for benchmarks that are not C++ programs (the Python module's).
#include <cstdio>

#include "BenchInputs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_inputs FOLDER\n");
    return 2;
  }
  if (!bench::MakeInputs(argv[1])) {
    std::fprintf(stderr, "bench_inputs: cannot write the inputs into %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", bench::ModelPath(argv[1], 30).c_str());
  return 0;
}
