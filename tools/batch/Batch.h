// What the command-line tools share for working through many files: reading
// option values, finding the .3ds files in folders, naming one output per
// input in an output folder, running the work in parallel processes, and
// telling the user how far it got.
//
// A tool that turns FILEs into one output each reads its arguments with
// ParseToolArguments, handing it only the options of its own, and, for a
// folder of outputs, leaves the whole batch to RunFolderBatch. Underneath:
//   std::vector<std::string> problems;
//   auto inputs = batch::CollectInputs(paths, ".3ds", recursive, problems);
//   auto outputs = batch::OutputNames(inputs, outDir, ".png");
//   batch::TProgress progress("render3ds", inputs.size());
//   size_t failed = batch::RunBatch(inputs.size(), jobs, [&](size_t i) {
//     return batch::TResult{Convert(inputs[i], outputs[i], why), why};
//   }, [&](size_t i, const batch::TResult& r) { progress.Report(inputs[i], outputs[i], r); });
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace batch {

// --- option values: each false on anything but the whole text a number ---

// An integer from Low to High.
bool ParseInt(const std::string& Text, int Low, int High, int& Value);
// "WxH", both sides from 1 to MaxSide; a single "N" is a square (what
// the desktop's thumbnailers pass).
bool ParseSize(const std::string& Text, int MaxSide, int& Width, int& Height);
// "A,B": two finite decimal numbers.
bool ParsePair(const std::string& Text, double& A, double& B);
// The number of processors the process may run on (at least 1).
int ProcessorCount();

// --- inputs and outputs ---

// True when Name ends in End, ASCII letters compared without regard to case
// (".PNG" ends in ".png").
bool EndsWithIgnoringCase(const std::string& Name, const std::string& End);

// The local path a file:// URI names (percent escapes decoded, host empty or
// "localhost"); any other text is taken as a path and given back as it is.
// Empty for a URI that names no local file or hides a NUL byte.
std::string PathFromUri(const std::string& Text);

// The files to work on, in order: each path that names a file is taken as it
// is; a folder gives its files whose names end in Extension in any letter
// case, sorted, with those of its sub-folders when Recursive. Paths that
// cannot be read, and folders holding no such file, add a line to Problems.
std::vector<std::string> CollectInputs(const std::vector<std::string>& Paths, const std::string& Extension,
                                       bool Recursive, std::vector<std::string>& Problems);

// One output path per input: Folder/<input's name without its extension>
// <NewExtension>, made unique by "-2", "-3"... where names would meet (also
// when they differ only in letter case).
std::vector<std::string> OutputNames(const std::vector<std::string>& Inputs, const std::string& Folder,
                                     const std::string& NewExtension);

// Makes Folder and its parents; false with Error when it cannot be made.
bool MakeFolder(const std::string& Folder, std::string& Error);

// Name as it can be shown on a terminal: control characters (bytes below 32
// and 127) as \xNN, everything else as it is.
std::string PrintableName(const std::string& Name);

// The 3DS main chunk's length is a signed 32-bit number on the reader the
// viewer was written for, which then sees a file of 2 GiB or more as empty.
// Tools refuse such a file instead of reporting an empty success: the
// message saying so for Size bytes, or empty when the size is fine.
constexpr int64_t kMax3dsFileBytes = 0x7FFFFFFF;
std::string TooLargeFor3ds(const std::string& File, int64_t Size);

// --- outputs ---

// Writes Size bytes to Path whole or not at all: under a unique temporary
// name in Path's folder (made with O_EXCL, so concurrent runs never share
// one), renamed to Path once complete. False with Reason (the system's
// words, "No space left on device") when it could not be written; the
// temporary file is then gone. In
// a batch worker the parent is told the temporary name first, and removes
// it should the worker die while writing.
bool WriteFileWhole(const std::string& Path, const void* Data, size_t Size, std::string& Reason);
// The same for a file made piece by piece: Produce hands each piece to the
// writer it is given and returns false when it could not make the file (a
// refused piece ends it too).
using TWriteBytes = std::function<bool(const uint8_t* Data, size_t Size)>;
bool WriteFileWith(const std::string& Path, const std::function<bool(const TWriteBytes&)>& Produce,
                   std::string& Reason);

// When Input is a regular file of 32 MiB or more, starts the program again
// (Argv as given) with glibc's malloc asking for transparent huge pages,
// unless the environment already says either way. Returns only when the
// program goes on as it is.
void UseHugePagesForLargeInput(char** Argv, const std::string& Input);

// Marks Reserve bytes of heap for transparent huge pages and has glibc's
// malloc serve blocks of up to 32 MiB from it, so that a program whose
// memory is mostly fresh pages touched once takes a fault per 2 MiB instead
// of per 4 KiB; memory freed stays with the heap (up to twice Reserve) for
// the next allocation. Call it first in main, before threads start. Does nothing
// when the environment already sets glibc's hugetlb tunable or malloc is
// not glibc's.
void HeapOnHugePages(size_t Reserve);

// A tool that writes files ignores SIGXFSZ, so that passing the file-size
// limit is a write error with a message, not a silent death.
void IgnoreFileSizeSignal();

// Called by WriteFileWhole: in a worker of RunBatch, tells the parent the
// temporary file the current index is writing. Elsewhere does nothing.
void AnnounceTemporary(const std::string& Path);

// --- running ---

struct TResult {
  bool Ok = false;
  std::string Message;  // why it failed; may say something on success too
};

using TWork = std::function<TResult(size_t Index)>;
using TDone = std::function<void(size_t Index, const TResult& Result)>;

// Runs Work for every index from 0 to Count - 1 in Jobs worker processes
// (forked: Work must not rely on anything made in the parent that a fork
// does not carry, such as an OpenGL context). Done runs in the calling
// process as each result comes in. An index whose worker died on it fails
// with a message saying so, and the temporary file it was writing is
// removed; the other workers go on. Returns the number of failures.
size_t RunBatch(size_t Count, int Jobs, const TWork& Work, const TDone& Done);

// Progress on standard error: on a terminal one line redrawn in place (files
// done of the total, the current file, time left) with failures kept above
// it; otherwise one line per file.
class TProgress {
 public:
  TProgress(std::string Tool, size_t Total, std::FILE* Out = stderr);
  ~TProgress();
  void Report(const std::string& Input, const std::string& Output, const TResult& Result);
  // For a line of the tool's own between reports.
  void Say(const std::string& Line);
  size_t Done() const { return Finished; }

 private:
  void ClearLine();

  std::string Tool;
  size_t Total;
  std::FILE* Out;
  bool Terminal;
  size_t Finished = 0;
  bool LineShown = false;
  std::chrono::steady_clock::time_point Start;
};

// --- the arguments every batch tool takes ---

// FILE|FOLDER... -o OUT, --recursive (-r), --jobs N (-j), --maps DIR
// (repeatable), --allow-any-path, --help (-h), and "--" after which every
// argument is a FILE.
struct TToolOptions {
  std::vector<std::string> Inputs;
  std::string Output;
  bool Recursive = false;
  int Jobs = 0;  // 0: one per core
  std::vector<std::string> Maps;
  bool AllowAnyPath = false;

  int JobCount() const { return Jobs > 0 ? Jobs : ProcessorCount(); }
};

// The most processes --jobs may ask for.
constexpr int kMaxJobs = 256;

// Takes the value of the option being read into Text; false (with the
// problem set) when the arguments end before it.
using TOptionValue = std::function<bool(std::string& Text)>;
// A tool's own option: false when Option is none of the tool's; otherwise it
// reads the option, taking a value through Value, and sets Problem to a usage
// error for a bad one.
using TOwnOption = std::function<bool(const std::string& Option, const TOptionValue& Value, std::string& Problem)>;

// Either a usage error (Problem set), a request for help, or the options.
struct TToolArguments {
  TToolOptions Options;
  std::string Problem;
  bool Help = false;
};

// Reads the arguments, stopping at the first usage error. With InputsAsUris
// a FILE may be a file:// URI (what file managers pass) and is given back as
// its path. Without --help, no FILE or no -o is a usage error.
TToolArguments ParseToolArguments(int Argc, char** Argv, bool InputsAsUris, const TOwnOption& Own);

// "TOOL: PROBLEM" and the usage on standard error; returns the usage exit
// status, 2.
int UsageError(const std::string& Tool, const std::string& Problem, const char* Usage);

// What ends a tool before any work: for Help the usage on standard output
// and 0; for a Problem the usage error above and 2. Empty when it goes on.
std::optional<int> HelpOrUsageError(const std::string& Tool, bool Help, const std::string& Problem, const char* Usage);

// --- a whole folder batch ---

struct TFolderBatch {
  std::string Tool;          // the name progress and problems are told with
  std::string NewExtension;  // of each output, such as ".png"
  bool SayFailures = false;  // end with "N of M files failed" when any did
};

// Turns one input into one output; runs in a worker process.
using TConvertFile = std::function<TResult(const std::string& Input, const std::string& Output)>;

// Makes the output folder, finds the input files (".3ds"), names one output
// each in the folder and runs Convert on them in the options' processes with
// progress on standard error. Returns the exit status: 0 when every file was
// written and every input path read, 1 otherwise.
int RunFolderBatch(const TFolderBatch& Batch, const TToolOptions& Options, const TConvertFile& Convert);

}  // namespace batch
