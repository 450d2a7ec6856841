// Runs a fuzz target's entry point over saved inputs, without libFuzzer, so
// that every kept input stays a plain regression test.
// Arguments: files or folders of inputs. A path that does not exist, or a
// folder with no inputs in it, fails the run: a replay that replays nothing
// would pass whatever the code does.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

void RunOne(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::printf("replaying %s (%zu bytes)\n", Path.string().c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// Replays every input in Folder and below (its README aside); how many.
int RunFolder(const std::filesystem::path& Folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      RunOne(entry.path());
      ++count;
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
    return 2;
  }
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      const int replayed = RunFolder(path);
      if (replayed == 0) {
        std::fprintf(stderr, "%s holds no inputs to replay\n", argv[i]);
        return 1;
      }
      count += replayed;
    } else if (std::filesystem::is_regular_file(path)) {
      RunOne(path);
      ++count;
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 1;
    }
  }
  std::printf("%d inputs replayed\n", count);
  return 0;
}
