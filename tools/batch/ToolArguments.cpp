/*
 * Parses the command line shared by the batch tools, answers help or usage errors, and runs a
 * folder batch. ParseToolArguments walks Argv once, collecting inputs and the common options,
 * hands any other option to the tool's Own callback, and stops at the first problem.
 * HelpOrUsageError turns Help and Problem into an exit status, or none when the tool should go on.
 * RunFolderBatch then makes the output folder, collects the .3ds inputs and converts each through
 * RunBatch, reporting as results arrive.
 */
#include <cstdio>
#include <filesystem>

#include "Batch.h"

namespace batch {

namespace fs = std::filesystem;

TToolArguments ParseToolArguments(int Argc, char** Argv, bool InputsAsUris, const TOwnOption& Own) {
  TToolArguments parse;
  TToolOptions& options = parse.Options;
  bool optionsEnded = false;
  int i = 1;
  // Shares i with the loop: it steps i onto the option's value so the loop's ++i skips it, and on
  // the last argument it sets Problem instead.
  const TOptionValue value = [&](std::string& Out) {
    if (i + 1 >= Argc) {
      parse.Problem = std::string(Argv[i]) + " needs a value";
      return false;
    }
    Out = Argv[++i];
    return true;
  };
  for (; i < Argc && parse.Problem.empty(); ++i) {
    const std::string argument = Argv[i];
    std::string text;
    // A lone "-", an empty argument, anything not starting with '-' and everything after "--"
    // counts as an input.
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      if (!InputsAsUris) {
        options.Inputs.push_back(argument);
        continue;
      }
      const std::string path = PathFromUri(argument);
      // A non-empty Problem ends the loop after this argument.
      if (path.empty() && !argument.empty()) parse.Problem = argument + ": not a local file";
      options.Inputs.push_back(path);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parse.Help = true;
    } else if (argument == "-o") {
      if (value(text)) options.Output = text;
      // Problem is checked first so that "needs a value" is kept; only an explicit empty value, as
      // in -o "", gets this message.
      if (parse.Problem.empty() && text.empty()) parse.Problem = "-o needs a name";
    } else if (argument == "--recursive" || argument == "-r") {
      options.Recursive = true;
    } else if (argument == "--jobs" || argument == "-j") {
      if (value(text) && !ParseInt(text, 1, kMaxJobs, options.Jobs)) {
        parse.Problem = argument + " " + text + ": give a number of processes from 1 to " + std::to_string(kMaxJobs);
      }
    } else if (argument == "--maps") {
      if (value(text)) {
        std::error_code error;
        if (!fs::is_directory(text, error)) parse.Problem = "--maps " + text + ": no such folder";
        options.Maps.push_back(text);
      }
    } else if (argument == "--allow-any-path") {
      options.AllowAnyPath = true;
    } else if (!Own || !Own(argument, value, parse.Problem)) {
      parse.Problem = "unknown option " + argument;
    }
  }
  // Help wins over a missing FILE or -o, so "--help" alone succeeds.
  if (parse.Help || !parse.Problem.empty()) return parse;
  if (options.Inputs.empty()) {
    parse.Problem = "no FILE given";
  } else if (options.Output.empty()) {
    parse.Problem = "no -o given";
  }
  return parse;
}

int UsageError(const std::string& Tool, const std::string& Problem, const char* Usage) {
  std::fprintf(stderr, "%s: %s\n%s", Tool.c_str(), Problem.c_str(), Usage);
  return 2;
}

// Help prints Usage to stdout and gives 0, a problem gives 2, and nullopt means go on.
std::optional<int> HelpOrUsageError(const std::string& Tool, bool Help, const std::string& Problem, const char* Usage) {
  if (Help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (!Problem.empty()) return UsageError(Tool, Problem, Usage);
  return std::nullopt;
}

int RunFolderBatch(const TFolderBatch& Batch, const TToolOptions& Options, const TConvertFile& Convert) {
  const char* tool = Batch.Tool.c_str();
  std::string error;
  if (!MakeFolder(Options.Output, error)) {
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return 1;
  }
  std::vector<std::string> problems;
  const std::vector<std::string> inputs = CollectInputs(Options.Inputs, ".3ds", Options.Recursive, problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
  const std::vector<std::string> outputs = OutputNames(inputs, Options.Output, Batch.NewExtension);

  TProgress progress(Batch.Tool, inputs.size());
  const size_t failed = RunBatch(
      inputs.size(), Options.JobCount(), [&](size_t Index) { return Convert(inputs[Index], outputs[Index]); },
      [&](size_t Index, const TResult& Result) { progress.Report(inputs[Index], outputs[Index], Result); });
  if (Batch.SayFailures && failed > 0) {
    progress.Say(std::to_string(failed) + " of " + std::to_string(inputs.size()) + " files failed");
  }
  // Inputs that could not be collected make the exit status 1 even when every conversion
  // succeeded.
  return failed == 0 && problems.empty() ? 0 : 1;
}

}  // namespace batch
