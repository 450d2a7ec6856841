// convert3ds FILE -o OUT.glb | OUT.gltf, or convert3ds FILE|FOLDER... -o DIR:
// .3ds files to glTF 2.0. A .glb holds everything; a .gltf has its .bin and
// its pictures beside it. Each model is loaded by the headless library, with
// its maps looked for in the model's folder and the --maps folders only (the
// files may come from anyone; --allow-any-path lifts that), and the load's
// messages go to standard error.
// A file with nothing to draw is not converted.
// Exit status: 0 every file written, 1 something not written (and why on
// standard error), 2 usage error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "Batch.h"
#include "FloatControl.h"
#include "ModelToGltf.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: convert3ds FILE -o OUT.glb|OUT.gltf [options]\n"
    "       convert3ds FILE|FOLDER... -o FOLDER [options]\n"
    "  --gltf               into a folder: .gltf files with their .bin and pictures, not .glb\n"
    "  --recursive          look for .3ds files in the folders' sub-folders too\n"
    "  --jobs N             convert in N processes (default: the number of cores)\n"
    "  --maps DIR           look for texture maps in DIR too (repeatable)\n"
    "  --allow-any-path     open texture maps wherever the file names them\n";

// The options every batch tool takes, and --gltf.
struct TOptions : batch::TToolOptions {
  bool Gltf = false;
};

struct TParse {
  TOptions Options;
  std::string Problem;
  bool Help = false;
};

TParse ParseArguments(int Argc, char** Argv) {
  bool gltf = false;
  batch::TToolArguments common =
      batch::ParseToolArguments(Argc, Argv, false, [&](const std::string& Option, const batch::TOptionValue&, std::string&) {
        if (Option != "--gltf") return false;
        gltf = true;
        return true;
      });
  TParse parse{{std::move(common.Options)}, std::move(common.Problem), common.Help};
  parse.Options.Gltf = gltf;
  return parse;
}

int UsageError(const std::string& Problem) { return batch::UsageError("convert3ds", Problem, kUsage); }

std::string LowerExtension(const fs::path& Path) {
  std::string extension = Path.extension().string();
  for (char& c : extension) c = AsciiLower(c);
  return extension;
}

// Writes every file of the document, streamed from it: the first at Path,
// the others beside it, each whole or not at all (batch::WriteFileWith).
bool WriteFiles(const fs::path& Path, const TGltfDocument& Document, std::string& Why) {
  const std::vector<std::string> names = GltfFileNames(Document);
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path target = i == 0 ? Path : Path.parent_path() / names[i];
    std::string reason;
    const auto produce = [&](const batch::TWriteBytes& Write) { return WriteGltfFile(Document, i, Write); };
    if (!batch::WriteFileWith(target.string(), produce, reason)) {
      Why = "cannot write " + target.string() + ": " + reason;
      return false;
    }
  }
  return true;
}

// Tells a message of the load, as a message box of the viewer would.
using TTell = std::function<void(const std::string& Caption, const std::string& Text)>;

// Converts File into Output (.gltf: JSON with files beside it; anything else:
// .glb), the load's messages told first. False with Why when nothing was
// written; Why may also hold what was left out of a file that was written.
bool ConvertOne(const std::string& File, const std::string& Output, const TOptions& Options, const TTell& Tell,
                std::string& Why) {
  const fs::path output(Output);
  TGltfTarget target;
  target.Binary = LowerExtension(output) != ".gltf";
  target.Stem = output.stem().string();
  // Only a regular file is a model (a FIFO would never end), and none of
  // 2 GiB or more.
  std::error_code noSize;
  const uintmax_t size = fs::is_regular_file(File, noSize) ? fs::file_size(File, noSize) : 0;
  if (noSize || !fs::is_regular_file(File, noSize)) {
    Why = "cannot open " + File;
    return false;
  }
  Why = batch::TooLargeFor3ds(File, static_cast<int64_t>(std::min<uintmax_t>(size, INT64_MAX)));
  if (!Why.empty()) return false;
  TConversion conversion;
  TConversionOptions load;
  load.MapFolders = Options.Maps;
  load.Confine = !Options.AllowAnyPath;
  const bool converted = ConvertModelFile(File, load, target, conversion, Why);
  for (const TConversionMessage& message : conversion.Messages) Tell(message.Caption, message.Text);
  if (!converted) return false;
  // An empty document would pass for a model.
  if (conversion.NothingToDraw) {
    Why = File + " holds nothing to draw (no object with a face that can be drawn)";
    return false;
  }
  for (const std::string& note : conversion.Notes) Why += (Why.empty() ? "" : "; ") + note;
  if (conversion.Report.FacesLeftOut > 0) {
    Why += (Why.empty() ? "" : "; ") + std::to_string(conversion.Report.FacesLeftOut) +
           " faces with coordinates that are not numbers left out";
  }
  return WriteFiles(output, conversion.Document, Why);
}

}  // namespace

int main(int argc, char** argv) {
  const TParse parse = ParseArguments(argc, argv);
  if (const auto status = batch::HelpOrUsageError("convert3ds", parse.Help, parse.Problem, kUsage)) return *status;
  const TOptions& options = parse.Options;
  SetFloatingPointEnvironment();
  batch::IgnoreFileSizeSignal();

  std::error_code ignored;
  const bool oneFile = options.Inputs.size() == 1 && !fs::is_directory(options.Inputs[0], ignored);
  if (oneFile) batch::UseHugePagesForLargeInput(argv, options.Inputs[0]);
  // A folder's files are loaded one after another: with the memory each
  // frees kept for the next (glibc otherwise hands the heap back after each
  // and the next takes its pages anew, a fault each), and on huge pages.
  batch::HeapOnHugePages(size_t{32} << 20);
  const bool outputIsFolder = fs::is_directory(options.Output, ignored);
  const std::string outputExtension = LowerExtension(options.Output);
  const bool namesAFile = outputExtension == ".glb" || outputExtension == ".gltf";

  // One file to one glTF file.
  if (oneFile && !outputIsFolder && namesAFile) {
    // Names inside a file may hold control characters: shown escaped.
    const auto tell = [](const std::string& Caption, const std::string& Text) {
      std::fprintf(stderr, "%s: %s\n", batch::PrintableName(Caption).c_str(), batch::PrintableName(Text).c_str());
    };
    std::string why;
    const bool written = ConvertOne(options.Inputs[0], options.Output, options, tell, why);
    if (!why.empty()) {
      std::fprintf(stderr, "convert3ds: %s%s\n", written ? batch::PrintableName(options.Inputs[0] + ": ").c_str() : "",
                   batch::PrintableName(why).c_str());
    }
    return written ? 0 : 1;
  }

  // Many files, one glTF file each in the output folder.
  if (namesAFile && !outputIsFolder) {
    return UsageError("-o " + options.Output + " names a file; several files need a folder");
  }
  const batch::TFolderBatch folderBatch{"convert3ds", options.Gltf ? ".gltf" : ".glb"};
  return batch::RunFolderBatch(folderBatch, options, [&](const std::string& Input, const std::string& Output) {
    // What the load would show, told with the file it belongs to.
    const auto tell = [&](const std::string& Caption, const std::string& Text) {
      std::fprintf(stderr, "convert3ds: %s: %s: %s\n", batch::PrintableName(Input).c_str(), Caption.c_str(),
                   batch::PrintableName(Text).c_str());
    };
    std::string why;
    const bool written = ConvertOne(Input, Output, options, tell, why);
    return batch::TResult{written, why};
  });
}
