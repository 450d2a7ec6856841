// Peak memory of a fresh process: runs bench_loadonce to its end and takes
// the peak resident set it reports for itself.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct TPeakMemory {
  long long PeakBytes = -1;   // -1: the helper could not run or failed
  long long ArrayBytes = 0;   // the arrays of the model it loaded
  double LoadMs = 0.0;        // its LoadFromFile, first in a fresh process
};

// Runs the helper with Arguments and reads its one line of output.
TPeakMemory RunLoadOnce(const std::string& Helper, const std::vector<std::string>& Arguments);

// The folder that holds the running executable.
std::string ExecutableFolder();

}  // namespace bench
