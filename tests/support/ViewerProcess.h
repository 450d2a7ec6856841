// The real viewer as a child process, for tests that look at its window
// from outside: started in a folder with its standard error in a file, and
// stopped with SIGTERM as a desktop session would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// Polls Condition until it holds or a generous bound passes; the bound only
// keeps a broken program from hanging the test, nothing is timed.
inline bool Eventually(const std::function<bool()>& Condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Condition();
}

// Runs Program in Folder with its standard error going to ErrorFile; the
// child's pid (or -1).
inline pid_t StartViewer(const std::string& Program, const std::string& Folder, const std::string& ErrorFile) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(Folder.c_str()) != 0) _exit(126);
  const int err = open(ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err >= 0) {
    dup2(err, STDERR_FILENO);
    close(err);
  }
  // Leak checking of the viewer goes on, with the suppressions for system
  // libraries, also when the test is run by hand rather than by CTest.
  if (std::getenv("LSAN_OPTIONS") == nullptr) {
    setenv("LSAN_OPTIONS", "suppressions=" V3DS_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
  }
  execl(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Sends SIGTERM and waits for the end; a viewer that does not end is killed.
// True when it ended on SIGTERM; WaitStatus is what waitpid gave.
inline bool StopViewer(pid_t Pid, int& WaitStatus) {
  kill(Pid, SIGTERM);
  WaitStatus = 0;
  if (Eventually([&] { return waitpid(Pid, &WaitStatus, WNOHANG) == Pid; })) return true;
  kill(Pid, SIGKILL);
  waitpid(Pid, &WaitStatus, 0);
  return false;
}
