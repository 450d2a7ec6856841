// The viewer's command line: `viewer3ds FILE [--maps DIR]... [--design]`.
// Without arguments the viewer is the fixed one it always was; with them it
// opens FILE in the explorer, which frames the model and lets the user turn
// it.
#pragma once

#include <string>
#include <vector>

struct TExplorerOptions {
  std::string File;
  std::vector<std::string> Maps;  // searched for texture maps after the model's folder
  bool Design = false;            // draw with T3DModel::Draw instead of the authored scene
  bool Help = false;
  bool Version = false;
  std::string Problem;            // a usage error, told to the user as it stands
};

TExplorerOptions ParseExplorerArguments(const std::vector<std::string>& Arguments);

extern const char kExplorerUsage[];
