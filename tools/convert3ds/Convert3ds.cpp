// convert3ds FILE -o OUT.glb | OUT.gltf, or convert3ds FILE|FOLDER... -o DIR:
// .3ds files to glTF 2.0. A .glb holds everything; a .gltf has its .bin and
// its pictures beside it. The model is loaded as the viewer loads it, from
// the folder that holds it; the loader's messages go to standard error.
// Exit status: 0 every file written, 1 some file not written (and why on
// standard error), 2 usage error.
#include <unistd.h>  // Required for: chdir(), getcwd()

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FloatControl.h"
#include "MessageBox.h"
#include "ModelToGltf.h"

namespace {

namespace fs = std::filesystem;

struct TOptions {
  std::vector<std::string> Inputs;
  std::string Output;
};

void Usage(std::FILE* Out) {
  std::fprintf(Out,
               "usage: convert3ds FILE -o OUT.glb|OUT.gltf\n"
               "       convert3ds FILE|FOLDER... -o DIR\n");
}

bool ParseArguments(int Argc, char** Argv, TOptions& Options) {
  bool optionsEnded = false;
  for (int i = 1; i < Argc; ++i) {
    const std::string argument = Argv[i];
    if (!optionsEnded && argument == "-o") {
      if (++i >= Argc) return false;
      Options.Output = Argv[i];
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return false;
    } else {
      Options.Inputs.push_back(argument);
    }
  }
  return !Options.Inputs.empty() && !Options.Output.empty();
}

std::string Lower(std::string Text) {
  for (char& c : Text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return Text;
}

// Writes every file of the conversion: the first at Path, the others beside
// it. Each is written under a temporary name and then renamed, so a failed
// write leaves no half file.
bool WriteFiles(const fs::path& Path, const std::vector<TGltfFile>& Files, std::string& Error) {
  for (size_t i = 0; i < Files.size(); ++i) {
    const fs::path target = i == 0 ? Path : Path.parent_path() / Files[i].Name;
    const fs::path temporary = target.string() + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(Files[i].Bytes.data()), static_cast<std::streamsize>(Files[i].Bytes.size()));
      out.close();
      if (!out) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Error = "cannot write " + target.string();
        return false;
      }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
      fs::remove(temporary, error);
      Error = "cannot write " + target.string();
      return false;
    }
  }
  return true;
}

// Converts Input to Output (absolute), loading from Input's folder.
bool ConvertOne(const fs::path& Input, const fs::path& Output) {
  const std::string extension = Lower(Output.extension().string());
  TGltfTarget target;
  target.Binary = extension != ".gltf";
  target.Stem = Output.stem().string();
  std::string error;
  const fs::path folder = Input.parent_path();
  const fs::path start = fs::current_path();
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "convert3ds: cannot enter the folder of %s\n", Input.c_str());
    return false;
  }
  TConversion conversion;
  const bool converted = ConvertModel(Input.filename().string(), target, conversion, error);
  if (::chdir(start.c_str()) != 0) {
    std::fprintf(stderr, "convert3ds: cannot return to %s\n", start.c_str());
    return false;
  }
  for (const std::string& note : conversion.Notes) std::fprintf(stderr, "convert3ds: %s: %s\n", Input.c_str(), note.c_str());
  if (conversion.Report.FacesLeftOut > 0) {
    std::fprintf(stderr, "convert3ds: %s: %llu faces with coordinates that are not numbers left out\n", Input.c_str(),
                 static_cast<unsigned long long>(conversion.Report.FacesLeftOut));
  }
  if (!converted || !WriteFiles(Output, conversion.Files, error)) {
    std::fprintf(stderr, "convert3ds: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout);
    return 0;
  }
  TOptions options;
  if (!ParseArguments(argc, argv, options)) {
    Usage(stderr);
    return 2;
  }
  SetFloatingPointEnvironment();
  SetMessageBoxHandler(MessageBoxToStandardError);
  const fs::path output = fs::absolute(options.Output);
  if (options.Inputs.size() != 1) {
    std::fprintf(stderr, "convert3ds: several files need -o DIR\n");
    return 2;
  }
  return ConvertOne(fs::absolute(options.Inputs[0]), output) ? 0 : 1;
}
