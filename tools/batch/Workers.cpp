// Running a batch in worker processes. Each worker takes the next index from
// a counter in shared memory, so fast and slow files spread evenly, and
// sends one line per result through a pipe: a line of less than PIPE_BUF
// bytes is written whole, whatever the other workers write. A worker that
// dies leaves its current index without a result; that index fails, and the
// other workers carry on with the rest.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "Batch.h"

namespace batch {

namespace {

constexpr size_t kMessageMax = 2000;  // well below PIPE_BUF

// In a worker: the pipe to the parent and the index being worked on.
int WorkerPipe = -1;
size_t WorkerIndex = 0;

std::string OneLine(std::string Text) {
  for (char& c : Text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  if (Text.size() > kMessageMax) Text.resize(kMessageMax);
  return Text;
}

void WriteAll(int Fd, const std::string& Text) {
  size_t at = 0;
  while (at < Text.size()) {
    const ssize_t n = ::write(Fd, Text.data() + at, Text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

TResult Guarded(const TWork& Work, size_t Index) {
  try {
    return Work(Index);
  } catch (const std::exception& error) {
    return {false, error.what()};
  } catch (...) {
    return {false, "unknown error"};
  }
}

[[noreturn]] void RunWorker(const TWork& Work, size_t Count, std::atomic<size_t>* Next, int Fd) {
  for (size_t index = Next->fetch_add(1); index < Count; index = Next->fetch_add(1)) {
    // The start is announced first, so that a worker dying on a file names it.
    WriteAll(Fd, "S\t" + std::to_string(index) + "\n");
    WorkerPipe = Fd;
    WorkerIndex = index;
    const TResult result = Guarded(Work, index);
    WorkerPipe = -1;
    WriteAll(Fd, std::string(result.Ok ? "D\t" : "F\t") + std::to_string(index) + "\t" + OneLine(result.Message) +
                     "\n");
  }
  ::close(Fd);
  // Straight out: the parent's atexit handlers and buffers are not ours.
  std::fflush(nullptr);
  ::_exit(0);
}

// One round: workers over Indices until they are all taken or every worker
// has ended. Returns the results that came in, by position in Indices, and
// the positions a worker died on.
struct TRound {
  std::map<size_t, TResult> Results;
  std::map<size_t, std::string> Died;
};

TRound RunRound(const std::vector<size_t>& Indices, size_t Workers, const TWork& Work, const TDone& Done) {
  TRound round;
  const size_t count = Indices.size();
  void* shared = ::mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                        -1, 0);
  int fds[2] = {-1, -1};
  if (shared == MAP_FAILED || ::pipe(fds) != 0) {
    // No processes to be had: one after the other, here.
    if (shared != MAP_FAILED) ::munmap(shared, sizeof(std::atomic<size_t>));
    for (size_t i = 0; i < count; ++i) {
      round.Results[i] = Guarded(Work, Indices[i]);
      Done(Indices[i], round.Results[i]);
    }
    return round;
  }
  auto* next = new (shared) std::atomic<size_t>(0);
  std::fflush(nullptr);
  std::vector<pid_t> pids;
  const TWork byPosition = [&](size_t Position) { return Work(Indices[Position]); };
  for (size_t w = 0; w < Workers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      RunWorker(byPosition, count, next, fds[1]);
    }
    if (pid > 0) pids.push_back(pid);
  }
  ::close(fds[1]);

  std::map<size_t, bool> open;  // started, no result yet
  std::map<size_t, std::vector<std::string>> temporaries;  // announced by the worker on it
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.size() < 3) continue;
      const size_t position = std::strtoull(line.c_str() + 2, nullptr, 10);
      if (position >= count) continue;
      if (line[0] == 'S') {
        open[position] = true;
        continue;
      }
      const size_t tab = line.find('\t', 2);
      if (line[0] == 'T') {
        if (tab != std::string::npos) temporaries[position].push_back(line.substr(tab + 1));
        continue;
      }
      open.erase(position);
      temporaries.erase(position);
      round.Results[position] = {line[0] == 'D', tab == std::string::npos ? std::string() : line.substr(tab + 1)};
      Done(Indices[position], round.Results[position]);
    }
  }
  ::close(fds[0]);
  std::string how = "its worker ended without a result";
  for (const pid_t pid : pids) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      how = std::string("its worker died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
            strsignal(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      how = "its worker exited with status " + std::to_string(WEXITSTATUS(status));
    }
  }
  for (const auto& [position, unused] : open) {
    round.Died[position] = how;
    // What the dead worker was writing, half done: never renamed into place.
    for (const std::string& temporary : temporaries[position]) ::unlink(temporary.c_str());
  }
  ::munmap(shared, sizeof(std::atomic<size_t>));
  return round;
}

}  // namespace

void AnnounceTemporary(const std::string& Path) {
  if (WorkerPipe < 0 || Path.size() > kMessageMax || Path.find('\n') != std::string::npos) return;
  WriteAll(WorkerPipe, "T\t" + std::to_string(WorkerIndex) + "\t" + Path + "\n");
}

size_t RunBatch(size_t Count, int Jobs, const TWork& Work, const TDone& Done) {
  size_t failed = 0;
  const TDone counting = [&](size_t Index, const TResult& Result) {
    failed += Result.Ok ? 0 : 1;
    Done(Index, Result);
  };
  std::vector<size_t> remaining(Count);
  for (size_t i = 0; i < Count; ++i) remaining[i] = i;
  // A worker that dies takes only its file with it: the files nobody got to
  // go to a new round of workers.
  while (!remaining.empty()) {
    const size_t workers = std::min<size_t>(remaining.size(), static_cast<size_t>(std::max(Jobs, 1)));
    const TRound round = RunRound(remaining, workers, Work, counting);
    std::vector<size_t> left;
    for (size_t position = 0; position < remaining.size(); ++position) {
      if (round.Results.count(position) != 0) continue;
      const auto died = round.Died.find(position);
      if (died != round.Died.end()) {
        counting(remaining[position], {false, died->second + " while working on it"});
      } else {
        left.push_back(remaining[position]);
      }
    }
    if (left.size() == remaining.size()) {
      // Not one file got anywhere: workers cannot be had at all.
      for (const size_t index : left) counting(index, {false, "no worker process could work on it"});
      break;
    }
    remaining = std::move(left);
  }
  return failed;
}

}  // namespace batch
