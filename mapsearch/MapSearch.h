// Where a model's texture maps are looked for: a file-system decorator that
// resolves every relative name first in the model's folder, then in extra map
// folders (a game's "../textures", say), each with the Windows-like name
// resolution of the disk (backslashes, any letter case).
//
// Confinement is for tools that run on files nobody chose to look at (the
// thumbnailer, the converter): then a name is only ever resolved inside those
// folders. Absolute names, drive letters ("C:\..."), names whose ".." parts
// climb out and symbolic links that lead out are all "not found", and the
// file behind them is never opened. Without confinement absolute names are
// opened as given, as the viewer always did.
//
// Use:
//   TMapSearchFileSystem search({.ModelFolder = "game/models",
//                                .MapFolders = {"game/textures"},
//                                .Confine = true});
//   TScopedFileSystem installed(search);     // every reader now goes through it
//   model.LoadFromFile("ship.3ds");          // found in game/models
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FileAccess.h"

struct TMapSearchOptions {
  std::string ModelFolder = ".";        // relative names are looked for here first
  std::vector<std::string> MapFolders;  // then here, in this order
  bool Confine = false;                 // nothing outside these folders is opened
};

class TMapSearchFileSystem : public TFileSystem {
 public:
  // Inner is the file system that really opens files; by default the disk.
  explicit TMapSearchFileSystem(TMapSearchOptions Options, TFileSystem* Inner = nullptr);

  std::unique_ptr<TFileBackend> Open(const std::string& Name) override;
  bool Exists(const std::string& Name) override;

  // The path Name is opened under, or an empty string when it is not found
  // or refused. Opens nothing.
  std::string Resolve(const std::string& Name);

  const TMapSearchOptions& Options() const { return Settings; }

 private:
  bool Inside(const std::string& Path) const;

  TMapSearchOptions Settings;
  TFileSystem* Inner;
  std::vector<std::string> Roots;  // canonical paths of the folders, for confinement
};

// True for names that mean a place of their own whatever the folder: "/x",
// "\x", "\\server\x", "C:x", "C:\x".
bool IsAbsoluteMapName(const std::string& Name);

// Installs a file system for the life of the object, then puts back the one
// that was in place.
class TScopedFileSystem {
 public:
  explicit TScopedFileSystem(TFileSystem& FileSystem) : Previous(SetFileSystem(&FileSystem)) {}
  ~TScopedFileSystem() { SetFileSystem(Previous); }
  TScopedFileSystem(const TScopedFileSystem&) = delete;
  TScopedFileSystem& operator=(const TScopedFileSystem&) = delete;

 private:
  TFileSystem* Previous;
};
