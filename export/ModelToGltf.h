// A .3ds file to glTF in memory: the model loaded by the headless library
// (maps found and decoded there, its messages kept) and the document made
// from the loaded scene, as the Python module makes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GltfWriter.h"

struct TConversionMessage {
  std::string Caption;  // what the viewer's box would be titled: "Warning", "Texture Error"...
  std::string Text;
};

struct TConversion {
  TGltfDocument Document;  // written to files or bytes by WriteGltfFile, GltfFiles
  TGltfReport Report;
  std::vector<TConversionMessage> Messages;  // the load's, in order
  std::vector<std::string> Notes;  // what the user should hear about: maps left out and why
  // No face of the file can be drawn (none names three existing vertices
  // with finite coordinates that span an area): the tools say so.
  bool NothingToDraw = false;
};

// How a file's maps are looked for and how much its pictures may take.
struct TConversionOptions {
  std::vector<std::string> MapFolders;       // after the model's own folder
  bool Confine = true;                       // names inside the file open nothing outside those folders
  uint64_t ImageBudget = uint64_t{1} << 30;  // bytes all decoded pictures of one load may take
};

// File as the tools convert it: loaded from the disk by the library, its maps
// looked for beside the file (a link to the file is followed first) and in
// the map folders. False with Error when the file cannot be opened or is no
// model.
bool ConvertModelFile(const std::string& File, const TConversionOptions& Options, const TGltfTarget& Target,
                      TConversion& Result, std::string& Error);

// FileName and the map names inside it opened through the current file
// system (an archive, memory, the browser's files), the rest as
// ConvertModelFile.
bool ConvertModel(const std::string& FileName, const TGltfTarget& Target, TConversion& Result, std::string& Error);
