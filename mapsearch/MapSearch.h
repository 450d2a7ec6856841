// Where a model's texture maps are looked for: a file-system decorator that
// resolves every relative name first in the model's folder, then in extra map
// folders (a game's "../textures", say), each with the Windows-like name
// resolution of the disk (backslashes, any letter case).
//
// Confinement is for tools that run on files nobody chose to look at (the
// thumbnailer, the converter): then a name is only ever opened inside those
// folders. Absolute names, drive letters ("C:\..."), names whose ".." parts
// climb out and symbolic links that lead out are all "not found", and the
// file behind them is never opened. The folders are held open and each name
// is opened once, below its folder's handle (OpenBeneath.h), so a link
// swapped in after a check cannot lead out either; confined names are always
// opened on the disk, and the letter-case search lists only folders below.
// Without confinement absolute names are opened as given, as the viewer
// always did, through the inner file system.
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
#include "OpenBeneath.h"

struct TMapSearchOptions {
  std::string ModelFolder = ".";        // relative names are looked for here first
  std::vector<std::string> MapFolders;  // then here, in this order
  bool Confine = false;                 // nothing outside these folders is opened
};

class TMapSearchFileSystem : public TFileSystem {
 public:
  // Inner is the file system that really opens files; by default the disk.
  explicit TMapSearchFileSystem(TMapSearchOptions Options, TFileSystem* Inner = nullptr);
  ~TMapSearchFileSystem() override;
  TMapSearchFileSystem(const TMapSearchFileSystem&) = delete;
  TMapSearchFileSystem& operator=(const TMapSearchFileSystem&) = delete;

  std::unique_ptr<TFileBackend> Open(const std::string& Name) override;
  bool Exists(const std::string& Name) override;

  // The path Name is opened under, or an empty string when it is not found
  // or refused. Without confinement it opens nothing; with it, the file is
  // opened and closed again (the path is for telling, not for opening).
  std::string Resolve(const std::string& Name);

  const TMapSearchOptions& Options() const { return Settings; }

 private:
  struct TRoot {
    std::string Folder;     // as given
    std::string Canonical;  // where ".." parts are followed into another folder
    mapsearch::TDescriptor Handle;
  };
  std::unique_ptr<TFileBackend> OpenConfined(const std::string& Name, std::string* Path);

  TMapSearchOptions Settings;
  TFileSystem* Inner;
  std::vector<TRoot> Roots;  // the folders held open, with confinement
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
