// fork, exec, read the helper's line through a pipe, wait for it.
#include "PeakMemory.h"

#include <sys/wait.h>  // Required for: waitpid()
#include <unistd.h>    // Required for: fork(), execv(), pipe(), readlink()

#include <climits>
#include <cstdio>

namespace bench {

// Every failure (pipe, fork, exec, a nonzero or signalled exit, a line that does not parse)
// returns the default result, PeakBytes -1. argv is built before fork so the child only redirects,
// closes and execs.
TPeakMemory RunLoadOnce(const std::string& Helper, const std::vector<std::string>& Arguments) {
  TPeakMemory result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Helper.c_str()));
  for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  // In the child the pipe's write end becomes stdout; a failed execv ends it with 127 through
  // _exit, which the parent's status check turns into failure.
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(Helper.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent's write end is already closed, so read returns 0 once the child exits and the loop
  // has the whole line.
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  long long peak = -1, arrays = 0;
  double milliseconds = 0.0;
  // The line is "peak arrays ms", e.g. "52428800 12582912 41.250"; all three fields must parse or
  // none is taken.
  if (std::sscanf(text.c_str(), "%lld %lld %lf", &peak, &arrays, &milliseconds) == 3) {
    result.PeakBytes = peak;
    result.ArrayBytes = arrays;
    result.LoadMs = milliseconds;
  }
  return result;
}

// readlink does not end the text with NUL, so the string is built from n bytes;
// "/opt/b/bench_loadonce" gives "/opt/b", and a failed read or a path without a slash gives ".".
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace bench
