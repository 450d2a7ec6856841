// convert3ds FILE -o OUT.glb | OUT.gltf, or convert3ds FILE|FOLDER... -o DIR:
// .3ds files to glTF 2.0. A .glb holds everything; a .gltf has its .bin and
// its pictures beside it. Each model is loaded as the viewer loads it, with
// its maps looked for in the model's folder and the --maps folders only (the
// files may come from anyone; --allow-any-path lifts that), and the loader's
// messages go to standard error.
// Exit status: 0 every file written, 1 something not written (and why on
// standard error), 2 usage error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Batch.h"
#include "FloatControl.h"
#include "MessageBox.h"
#include "ModelToGltf.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxJobs = 256;

const char kUsage[] =
    "usage: convert3ds FILE -o OUT.glb|OUT.gltf [options]\n"
    "       convert3ds FILE|FOLDER... -o FOLDER [options]\n"
    "  --gltf               into a folder: .gltf files with their .bin and pictures, not .glb\n"
    "  --recursive          look for .3ds files in the folders' sub-folders too\n"
    "  --jobs N             convert in N processes (default: the number of cores)\n"
    "  --maps DIR           look for texture maps in DIR too (repeatable)\n"
    "  --allow-any-path     open texture maps wherever the file names them\n";

struct TOptions {
  std::vector<std::string> Inputs;
  std::string Output;
  bool Gltf = false;
  bool Recursive = false;
  int Jobs = 0;  // 0: one per core
  std::vector<std::string> Maps;
  bool AllowAnyPath = false;
};

struct TParse {
  TOptions Options;
  std::string Problem;
  bool Help = false;
};

TParse ParseArguments(int Argc, char** Argv) {
  TParse parse;
  TOptions& options = parse.Options;
  bool optionsEnded = false;
  const auto value = [&](int& i, const std::string& Name, std::string& Out) {
    if (i + 1 >= Argc) {
      parse.Problem = Name + " needs a value";
      return false;
    }
    Out = Argv[++i];
    return true;
  };
  for (int i = 1; i < Argc && parse.Problem.empty(); ++i) {
    const std::string argument = Argv[i];
    std::string text;
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.Inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parse.Help = true;
    } else if (argument == "-o") {
      if (value(i, argument, text)) options.Output = text;
      if (parse.Problem.empty() && text.empty()) parse.Problem = "-o needs a name";
    } else if (argument == "--gltf") {
      options.Gltf = true;
    } else if (argument == "--recursive" || argument == "-r") {
      options.Recursive = true;
    } else if (argument == "--jobs" || argument == "-j") {
      if (value(i, argument, text) && !batch::ParseInt(text, 1, kMaxJobs, options.Jobs)) {
        parse.Problem = argument + " " + text + ": give a number of processes from 1 to " + std::to_string(kMaxJobs);
      }
    } else if (argument == "--maps") {
      if (value(i, argument, text)) {
        std::error_code error;
        if (!fs::is_directory(text, error)) parse.Problem = "--maps " + text + ": no such folder";
        options.Maps.push_back(text);
      }
    } else if (argument == "--allow-any-path") {
      options.AllowAnyPath = true;
    } else {
      parse.Problem = "unknown option " + argument;
    }
  }
  if (parse.Help || !parse.Problem.empty()) return parse;
  if (options.Inputs.empty()) {
    parse.Problem = "no FILE given";
  } else if (options.Output.empty()) {
    parse.Problem = "no -o given";
  }
  return parse;
}

int UsageError(const std::string& Problem) {
  std::fprintf(stderr, "convert3ds: %s\n%s", Problem.c_str(), kUsage);
  return 2;
}

std::string LowerExtension(const fs::path& Path) {
  std::string extension = Path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

// Writes every file of the conversion: the first at Path, the others beside
// it. Each is written under a temporary name and then renamed, so a failed
// write leaves no half file.
bool WriteFiles(const fs::path& Path, const std::vector<TGltfFile>& Files, std::string& Why) {
  for (size_t i = 0; i < Files.size(); ++i) {
    const fs::path target = i == 0 ? Path : Path.parent_path() / Files[i].Name;
    const fs::path temporary = target.string() + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Files[i].Bytes.data()), static_cast<std::streamsize>(Files[i].Bytes.size()));
    out.close();
    std::error_code error;
    if (out) fs::rename(temporary, target, error);
    if (!out || error) {
      fs::remove(temporary, error);
      Why = "cannot write " + target.string();
      return false;
    }
  }
  return true;
}

// Converts File into Output (.gltf: JSON with files beside it; anything else:
// .glb). False with Why when nothing was written; Why may also hold what was
// left out of a file that was written.
bool ConvertOne(const std::string& File, const std::string& Output, const TOptions& Options, std::string& Why) {
  const fs::path output(Output);
  TGltfTarget target;
  target.Binary = LowerExtension(output) != ".gltf";
  target.Stem = output.stem().string();
  TConversion conversion;
  TMapSearchOptions search;
  search.MapFolders = Options.Maps;
  search.Confine = !Options.AllowAnyPath;
  if (!ConvertModelFile(File, search, target, conversion, Why)) {
    return false;
  }
  for (const std::string& note : conversion.Notes) Why += (Why.empty() ? "" : "; ") + note;
  if (conversion.Report.FacesLeftOut > 0) {
    Why += (Why.empty() ? "" : "; ") + std::to_string(conversion.Report.FacesLeftOut) +
           " faces with coordinates that are not numbers left out";
  }
  return WriteFiles(output, conversion.Files, Why);
}

}  // namespace

int main(int argc, char** argv) {
  const TParse parse = ParseArguments(argc, argv);
  if (parse.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!parse.Problem.empty()) return UsageError(parse.Problem);
  const TOptions& options = parse.Options;
  SetFloatingPointEnvironment();

  std::error_code ignored;
  const bool oneFile = options.Inputs.size() == 1 && !fs::is_directory(options.Inputs[0], ignored);
  const bool outputIsFolder = fs::is_directory(options.Output, ignored);
  const std::string outputExtension = LowerExtension(options.Output);
  const bool namesAFile = outputExtension == ".glb" || outputExtension == ".gltf";

  // One file to one glTF file.
  if (oneFile && !outputIsFolder && namesAFile) {
    SetMessageBoxHandler(MessageBoxToStandardError);
    std::string why;
    const bool written = ConvertOne(options.Inputs[0], options.Output, options, why);
    if (!why.empty()) std::fprintf(stderr, "convert3ds: %s%s\n", written ? (options.Inputs[0] + ": ").c_str() : "", why.c_str());
    return written ? 0 : 1;
  }

  // Many files, one glTF file each in the output folder.
  if (namesAFile && !outputIsFolder) {
    return UsageError("-o " + options.Output + " names a file; several files need a folder");
  }
  std::string error;
  if (!batch::MakeFolder(options.Output, error)) {
    std::fprintf(stderr, "convert3ds: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> problems;
  const std::vector<std::string> inputs = batch::CollectInputs(options.Inputs, ".3ds", options.Recursive, problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "convert3ds: %s\n", problem.c_str());
  const std::vector<std::string> outputs = batch::OutputNames(inputs, options.Output, options.Gltf ? ".gltf" : ".glb");

  batch::TProgress progress("convert3ds", inputs.size());
  const size_t failed = batch::RunBatch(
      inputs.size(), options.Jobs > 0 ? options.Jobs : batch::ProcessorCount(),
      [&](size_t Index) {
        // What the load would show, told with the file it belongs to.
        SetMessageBoxHandler([&](const std::string& Text, const std::string& Caption) {
          std::fprintf(stderr, "convert3ds: %s: %s: %s\n", inputs[Index].c_str(), Caption.c_str(), Text.c_str());
        });
        std::string why;
        const bool written = ConvertOne(inputs[Index], outputs[Index], options, why);
        return batch::TResult{written, why};
      },
      [&](size_t Index, const batch::TResult& Result) { progress.Report(inputs[Index], outputs[Index], Result); });
  return failed == 0 && problems.empty() ? 0 : 1;
}
