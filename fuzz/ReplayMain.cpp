// Runs a fuzz target's entry point over saved inputs, without libFuzzer, so
// that every input that once crashed or hung stays a plain regression test.
// Arguments: files or folders of inputs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

int RunOne(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::printf("replaying %s (%zu bytes)\n", Path.string().c_str(), bytes.size());
  std::fflush(stdout);
  return LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
          RunOne(entry.path());
          ++count;
        }
      }
    } else if (std::filesystem::exists(path)) {
      RunOne(path);
      ++count;
    }
  }
  std::printf("%d inputs replayed\n", count);
  return 0;
}
