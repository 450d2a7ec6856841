// Option values, inputs and outputs, and the progress line.
#include "Batch.h"

#include <sched.h>   // Required for: sched_getaffinity()
#include <unistd.h>  // Required for: isatty()

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

namespace batch {

namespace fs = std::filesystem;

namespace {

// Casts to unsigned char first, so bytes above 127 don't reach tolower as negative values.
std::string Lower(std::string Text) {
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

// The whole range must be consumed. "2.5" parses, "2.5x" fails, and "inf" or "1e999" fail through
// from_chars or isfinite.
bool ParseDouble(const char* Begin, const char* End, double& Value) {
  // from_chars for floating point takes no leading '+'; neither do we.
  const auto result = std::from_chars(Begin, End, Value);
  return result.ec == std::errc() && result.ptr == End && std::isfinite(Value);
}

}  // namespace

// The size check comes first so that substr never starts before the beginning of Name.
bool EndsWithIgnoringCase(const std::string& Name, const std::string& End) {
  return Name.size() >= End.size() && Lower(Name.substr(Name.size() - End.size())) == Lower(End);
}

// An empty text, leading spaces or '+', trailing characters and values outside Low..High all fail.
// Value changes only on success.
bool ParseInt(const std::string& Text, int Low, int High, int& Value) {
  int v = 0;
  const char* end = Text.data() + Text.size();
  const auto result = std::from_chars(Text.data(), end, v);
  if (Text.empty() || result.ec != std::errc() || result.ptr != end || v < Low || v > High) return false;
  Value = v;
  return true;
}

// Splits at the first lower-case 'x'. "640x480" gives 640 by 480 and "256" gives 256 by 256.
// "64X64" and "1x2x3" fail because a side is not a whole number.
bool ParseSize(const std::string& Text, int MaxSide, int& Width, int& Height) {
  const size_t x = Text.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos) {
    if (!ParseInt(Text, 1, MaxSide, w)) return false;
    Width = Height = w;
    return true;
  }
  if (!ParseInt(Text.substr(0, x), 1, MaxSide, w) || !ParseInt(Text.substr(x + 1), 1, MaxSide, h)) return false;
  Width = w;
  Height = h;
  return true;
}

// Splits at the first comma, so "1.5,-2" gives 1.5 and -2. A and B are set only when both halves
// parse.
bool ParsePair(const std::string& Text, double& A, double& B) {
  const size_t comma = Text.find(',');
  if (comma == std::string::npos) return false;
  double a = 0, b = 0;
  if (!ParseDouble(Text.data(), Text.data() + comma, a)) return false;
  if (!ParseDouble(Text.data() + comma + 1, Text.data() + Text.size(), b)) return false;
  A = a;
  B = b;
  return true;
}

// Counts the CPUs in this process's affinity mask and falls back to the online count if that call
// fails. max keeps a 0 or -1 result from reaching callers.
int ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string PathFromUri(const std::string& Text) {
  const std::string scheme = "file://";
  if (Lower(Text.substr(0, scheme.size())) != scheme) return Text;
  std::string rest = Text.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return {};
  const std::string host = Lower(rest.substr(0, slash));
  if (!host.empty() && host != "localhost") return {};
  // Removing only up to the slash keeps it, so the path stays absolute.
  rest.erase(0, slash);
  // Query and fragment are no part of a file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    int value = 0;
    // A '%' needs two hex digits after it, so "x%4" at the end of the text fails.
    if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      return {};
    }
    std::from_chars(rest.data() + i + 1, rest.data() + i + 3, value, 16);
    // "%00" is refused because a NUL byte would cut the name short when it is handed on as a C
    // string.
    if (value == 0) return {};
    path += static_cast<char>(value);
    i += 2;
  }
  return path;
}

std::vector<std::string> CollectInputs(const std::vector<std::string>& Paths, const std::string& Extension,
                                       bool Recursive, std::vector<std::string>& Problems) {
  std::vector<std::string> inputs;
  for (const std::string& path : Paths) {
    std::error_code error;
    // A path whose status can't be read is reported the same way as a missing one.
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
      Problems.push_back(path + ": no such file or folder");
      continue;
    }
    // A file named directly is taken whatever its extension; only folder entries are filtered.
    if (!fs::is_directory(status)) {
      inputs.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    const auto consider = [&](const fs::directory_entry& entry) {
      // An entry whose type can't be read is skipped instead of ending the walk.
      std::error_code ignored;
      if (entry.is_regular_file(ignored) && EndsWithIgnoringCase(entry.path().filename().string(), Extension)) {
        found.push_back(entry.path().string());
      }
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (Recursive) {
      fs::recursive_directory_iterator it(path, options, error), end;
      // An iteration error stops the walk and discards everything found so far in that folder.
      for (; !error && it != end; it.increment(error)) consider(*it);
    } else {
      fs::directory_iterator it(path, options, error), end;
      for (; !error && it != end; it.increment(error)) consider(*it);
    }
    if (error) {
      Problems.push_back(path + ": cannot read the folder (" + error.message() + ")");
      continue;
    }
    if (found.empty()) Problems.push_back(path + ": no " + Extension + " file in this folder");
    // Sorting is per folder, so folders keep the order the arguments gave them.
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  return inputs;
}

// Names are checked against every name already handed out, suffixed ones included. For
// "ship-2.3ds", "ship.3ds" and "Ship.3ds" with ".png", the outputs are ship-2.png, ship.png and
// Ship-3.png.
std::vector<std::string> OutputNames(const std::vector<std::string>& Inputs, const std::string& Folder,
                                     const std::string& NewExtension) {
  std::vector<std::string> outputs;
  std::set<std::string> taken;  // lower case
  for (const std::string& input : Inputs) {
    std::string stem = fs::path(input).stem().string();
    // Keeps an output from being named only by its extension or by a dot name.
    if (stem.empty() || stem == "." || stem == "..") stem = "model";
    std::string name = stem + NewExtension;
    for (int n = 2; taken.count(Lower(name)) != 0; ++n) name = stem + "-" + std::to_string(n) + NewExtension;
    taken.insert(Lower(name));
    outputs.push_back((fs::path(Folder) / name).string());
  }
  return outputs;
}

bool MakeFolder(const std::string& Folder, std::string& Error) {
  std::error_code error;
  fs::create_directories(Folder, error);
  // Success is judged by what exists afterwards, so a folder that is already there counts.
  if (fs::is_directory(Folder)) return true;
  // With no error code but no folder either, something other than a folder occupies the path.
  Error = "cannot make the folder " + Folder + (error ? " (" + error.message() + ")" : std::string(": a file is in the way"));
  return false;
}

// Bytes from 128 up pass unchanged, so UTF-8 names stay readable. "a\tb" is shown as "a\x09b".
std::string PrintableName(const std::string& Name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(Name.size());
  for (const char c : Name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string TooLargeFor3ds(const std::string& File, int64_t Size) {
  // 2147483647 bytes passes; 2147483648 gets the message.
  if (Size <= kMax3dsFileBytes) return {};
  return File + " is 2 GiB or more, larger than a 3DS file's main chunk can say (" + std::to_string(Size) + " bytes)";
}

TProgress::TProgress(std::string ToolName, size_t TotalCount, std::FILE* Stream)
    : Tool(std::move(ToolName)),
      Total(TotalCount),
      Out(Stream),
      Terminal(::isatty(::fileno(Stream)) != 0),
      Start(std::chrono::steady_clock::now()) {}

TProgress::~TProgress() {
  // Ends an unfinished progress line so that later output starts on a new line.
  if (LineShown) std::fputc('\n', Out);
}

void TProgress::ClearLine() {
  // "\r" returns to column 0 and the ANSI "\033[K" erases to the end of the line.
  if (LineShown) std::fputs("\r\033[K", Out);
  LineShown = false;
}

void TProgress::Say(const std::string& Line) {
  // The progress line is removed first, and it is only drawn again by the next Report.
  ClearLine();
  std::fprintf(Out, "%s: %s\n", Tool.c_str(), PrintableName(Line).c_str());
  std::fflush(Out);
}

void TProgress::Report(const std::string& Input, const std::string& Output, const TResult& Result) {
  ++Finished;
  // Away from a terminal, every file gets one complete line with both names escaped.
  if (!Terminal) {
    if (Result.Ok) {
      std::fprintf(Out, "%s: [%zu/%zu] %s -> %s\n", Tool.c_str(), Finished, Total, PrintableName(Input).c_str(),
                   PrintableName(Output).c_str());
    } else {
      std::fprintf(Out, "%s: [%zu/%zu] %s: FAILED: %s\n", Tool.c_str(), Finished, Total, PrintableName(Input).c_str(),
                   PrintableName(Result.Message).c_str());
    }
    std::fflush(Out);
    return;
  }
  // A failure is printed as a permanent line above the redrawn progress line.
  if (!Result.Ok) Say(Input + ": FAILED: " + Result.Message);  // Say escapes
  ClearLine();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // The remaining time is the mean time per finished file multiplied by the files left. For
  // example, 30 s after 3 of 10 gives 70 s, shown as "1:10".
  const long left = Finished > 0 ? std::lround(elapsed / Finished * (Total - Finished)) : 0;
  std::fprintf(Out, "%s: %zu of %zu done, %s, %ld:%02ld left", Tool.c_str(), Finished, Total,
               PrintableName(fs::path(Input).filename().string()).c_str(), left / 60, left % 60);
  LineShown = true;
  // After the last file the line is erased, so the destructor adds no newline.
  if (Finished == Total) ClearLine();
  std::fflush(Out);
}

}  // namespace batch
