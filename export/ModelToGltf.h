// A .3ds file to glTF in memory: the model loaded as the viewer loads it,
// with the pictures its maps name kept instead of uploaded, its authored
// scene built, and the document made from that.
#pragma once

#include <string>
#include <vector>

#include "GltfWriter.h"
#include "MapSearch.h"

struct TConversion {
  TGltfDocument Document;  // written to files or bytes by WriteGltfFile, GltfFiles
  TGltfReport Report;
  std::vector<std::string> Notes;  // what the user should hear about: maps left out and why
  // No face of the file can be drawn (none names three existing vertices
  // with finite coordinates that span an area): the tools say so.
  bool NothingToDraw = false;
};

// FileName is resolved like the viewer's model name (against the working
// directory), and so are the map names inside it, through the current file
// system. False with Error when the file cannot be opened or is no model.
bool ConvertModel(const std::string& FileName, const TGltfTarget& Target, TConversion& Result, std::string& Error);

// File as the tools convert it: the model and its maps looked for through a
// map search over Search (ModelFolder is taken from File), installed for the
// time of the conversion above Inner (the disk when null).
bool ConvertModelFile(const std::string& File, TMapSearchOptions Search, const TGltfTarget& Target, TConversion& Result,
                      std::string& Error, TFileSystem* Inner = nullptr);
