// Running the command-line tools as programs from the tests: a fresh folder
// per test for their input and output files, and a run that captures standard
// output, standard error and the exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>  // Required for: WEXITSTATUS()
#include <unistd.h>    // Required for: mkdtemp()

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ChunkWriter.h"

namespace toolrun {

struct TRun {
  int Exit = -1;
  std::string Output;
  std::string Error;
};

inline std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs Program with Arguments (already quoted for the shell), with
// Environment (assignments, quoted) in front of it.
inline TRun Run(const std::string& Program, const std::string& Arguments, const std::string& Environment = "") {
  TRun run;
  std::string pattern = ::testing::TempDir() + "toolrun-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return run;
  const std::string out = pattern + "/out", err = pattern + "/err";
  const std::string command = "env " + Environment + " '" + Program + "' " + Arguments + " >'" + out + "' 2>'" +
                              err + "' </dev/null";
  const int status = std::system(command.c_str());
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Output = ReadFile(out);
  run.Error = ReadFile(err);
  std::system(("rm -rf '" + pattern + "'").c_str());
  return run;
}

// A fresh folder for each test, removed afterwards.
class TToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tools-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }
  std::string Write(const std::string& Name, const chunkwriter::Bytes& Data) {
    const std::string path = Folder + "/" + Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    return path;
  }
  std::string Folder;
};

}  // namespace toolrun
