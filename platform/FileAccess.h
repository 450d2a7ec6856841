// File access for every reader of the system: one seam (TFileSystem) with a
// disk version and an in-memory version for tests and fuzzing, and TFile, a
// buffered read-only file on top of it. Files may come from anywhere: nothing
// here trusts their length or content.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One open file as the file system delivers it, unbuffered.
class TFileBackend {
 public:
  virtual ~TFileBackend() = default;
  // Reads up to Count bytes at the current position. Returns the number of
  // bytes delivered: fewer at the end of the file, 0 past it, -1 on an error.
  virtual int64_t Read(void* Destination, int64_t Count) = 0;
  // Moves to an absolute position, which may lie past the end of the file.
  virtual bool Seek(int64_t Position) = 0;
  // Size of the file in bytes, or -1 when it cannot be told.
  virtual int64_t Size() = 0;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  // Opens an existing file for reading only; nullptr when it is missing or
  // cannot be opened. Never creates a file.
  virtual std::unique_ptr<TFileBackend> Open(const std::string& Name) = 0;
  virtual bool Exists(const std::string& Name) = 0;
};

// The disk. Names are resolved the way the Windows file systems that 3DS files
// come from resolve them: a backslash separates directories, and where no file
// matches a name exactly, a unique match that differs only in letter case is
// used. Relative names are resolved against the working directory. Only
// regular files are opened or exist: a FIFO, a device or a folder is "not
// there", and opening never blocks.
class TDiskFileSystem : public TFileSystem {
 public:
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override;
  bool Exists(const std::string& Name) override;
};

// Takes Descriptor, open for reading, if it is a regular file (closing it
// otherwise): the backend that reads it, or nullptr.
std::unique_ptr<TFileBackend> RegularFileBackend(int Descriptor);

// Flags for opening a file to read that never wait for a writer (a FIFO)
// and never make a terminal the controlling one.
int ReadOpenFlags();

// Bytes held elsewhere, read as a file: they must outlive the backend.
class TBytesBackend : public TFileBackend {
 public:
  TBytesBackend(const uint8_t* First, size_t Count) : Start(First), Length(static_cast<int64_t>(Count)) {}
  int64_t Read(void* Destination, int64_t Count) override;
  bool Seek(int64_t Position) override;
  int64_t Size() override { return Length; }

 private:
  const uint8_t* Start;
  int64_t Length;
  int64_t Pos = 0;
};

// Files held in memory under exact names (backslashes read as slashes).
class TMemoryFileSystem : public TFileSystem {
 public:
  void Add(const std::string& Name, std::vector<uint8_t> Bytes);
  void Remove(const std::string& Name);
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override;
  bool Exists(const std::string& Name) override;
  // Files opened and not yet closed; tests use it to see that readers close.
  int OpenCount() const { return *OpenFiles; }

 private:
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> Files;
  std::shared_ptr<int> OpenFiles = std::make_shared<int>(0);
};

// The file system every reader uses: the one installed on this thread, else
// the process's, else the disk.
TFileSystem& CurrentFileSystem();
// Installs FileSystem for the whole process (nullptr restores the disk);
// returns the one in place.
TFileSystem* SetFileSystem(TFileSystem* FileSystem);
// Installs FileSystem for the reads of this thread only, ahead of the
// process's (nullptr: the process's again); returns the one in place. Loads
// that run at once on several threads each install their own.
TFileSystem* SetThreadFileSystem(TFileSystem* FileSystem);

// A read-only file with a read buffer of its own, so that readers may ask for
// one small field at a time without a system call each. Move-only.
class TFile {
 public:
  TFile() = default;
  TFile(TFile&&) noexcept = default;
  TFile& operator=(TFile&&) noexcept = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens an existing file through the current file system; test IsOpen().
  static TFile Open(const std::string& Name);

  bool IsOpen() const { return Backend != nullptr; }
  void Close();

  // Reads up to Count bytes; returns how many were delivered (fewer at the
  // end of the file; a failure delivers nothing). Count <= 0 reads nothing.
  int64_t Read(void* Destination, int64_t Count) {
    if (Count > 0 && Count <= BufferEnd - BufferPos) {
      std::memcpy(Destination, Buffer.data() + BufferPos, static_cast<size_t>(Count));
      BufferPos += Count;
      return Count;
    }
    return ReadSlow(static_cast<uint8_t*>(Destination), Count);
  }
  // Moves the position Count bytes forward; a negative Count is ignored.
  void Skip(int64_t Count);
  int64_t Position() const { return BufferStart + BufferPos; }
  // Size in bytes, -1 when unknown or not open.
  int64_t Size();
  // True once any read delivered fewer bytes than were asked for.
  bool ShortRead() const { return HadShortRead; }

 private:
  int64_t ReadSlow(uint8_t* Destination, int64_t Count);
  bool Refill();

  std::unique_ptr<TFileBackend> Backend;
  std::vector<uint8_t> Buffer;
  int64_t BufferStart = 0;  // file position of Buffer[0]
  int64_t BufferPos = 0;    // next byte to hand out
  int64_t BufferEnd = 0;    // bytes valid in Buffer
  bool HadShortRead = false;
};

// The name a file of the Windows world has on this machine: the existing path
// when one matches as described for TDiskFileSystem, else the name with its
// backslashes turned into slashes.
std::string ResolveFileName(const std::string& Name);
