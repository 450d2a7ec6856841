// Reading the viewer's command line.
#include "ExplorerOptions.h"

#include <filesystem>
#include <system_error>

// Lists the options ParseExplorerArguments accepts; it also takes -h and "--", which are not
// listed here.
const char kExplorerUsage[] =
    "usage: viewer3ds [FILE [options]]\n"
    "  Without FILE: corvane.3ds from the working directory, with the fixed camera.\n"
    "  --maps DIR   look for texture maps in DIR too, after the model's folder (repeatable)\n"
    "  --design     draw as the fixed viewer does (T3DModel::Draw), not the authored scene\n"
    "  --help, --version\n"
    "Mouse: left drag turns, right or middle drag pans, the wheel zooms.\n"
    "Keys: F frame, Home fixed camera, A authored scene / fixed drawing, B boxes,\n"
    "      W triangles / lines / points, T textures, P save a PNG, Escape close.\n"
    "A .3ds file dropped on the window is opened in place of the model.\n";

// Reads the arguments in one pass: a word not starting with '-', a lone "-", or any word after
// "--" is taken as FILE.
TExplorerOptions ParseExplorerArguments(const std::vector<std::string>& Arguments) {
  TExplorerOptions options;
  bool optionsEnded = false;
  // Stops at the first Problem, so only the first usage error is reported.
  for (size_t i = 0; i < Arguments.size() && options.Problem.empty(); ++i) {
    const std::string& argument = Arguments[i];
    // For example, ["a.3ds", "--", "-x"] makes "-x" a second FILE, giving "one FILE only (a.3ds
    // and -x given)".
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (!options.File.empty()) {
        options.Problem = "one FILE only (" + options.File + " and " + argument + " given)";
      } else if (argument.empty()) {
        options.Problem = "FILE is an empty name";
      } else {
        options.File = argument;
      }
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      options.Help = true;
    } else if (argument == "--version") {
      options.Version = true;
    } else if (argument == "--design") {
      options.Design = true;
    } else if (argument == "--maps") {
      if (i + 1 >= Arguments.size()) {
        options.Problem = "--maps needs a folder";
        break;
      }
      // Pre-incrementing i consumes the folder, so it is not read again as FILE.
      const std::string& folder = Arguments[++i];
      std::error_code error;
      // The error_code overload keeps is_directory from throwing, so an unreadable path counts as
      // not a folder.
      if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        options.Problem = "--maps " + folder + ": no such folder";
      }
      options.Maps.push_back(folder);
    } else {
      options.Problem = "unknown option " + argument;
    }
  }
  // Help or Version need no FILE, so an empty argument list is an error only without them.
  if (options.Problem.empty() && !options.Help && !options.Version && options.File.empty()) {
    options.Problem = "no FILE given";
  }
  return options;
}
