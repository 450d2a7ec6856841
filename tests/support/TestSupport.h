// Small helpers shared by the unit tests: a recorder of message boxes, a
// scope that puts an in-memory file system in place of the disk, and the disk
// with a list of what was opened on it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "MessageBox.h"

struct TMessage {
  std::string Text;
  std::string Caption;
  bool operator==(const TMessage& Other) const { return Text == Other.Text && Caption == Other.Caption; }
};

// Collects every message box shown while it lives.
class TMessageRecorder {
 public:
  TMessageRecorder() {
    Previous = SetMessageBoxHandler(
        [this](const std::string& Text, const std::string& Caption) { Messages.push_back({Text, Caption}); });
  }
  ~TMessageRecorder() { SetMessageBoxHandler(std::move(Previous)); }
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  std::vector<TMessage> Messages;

 private:
  TMessageBoxHandler Previous;
};

// Every file opened while it lives comes from Files.
class TMemoryFiles {
 public:
  TMemoryFiles() { Previous = SetFileSystem(&Files); }
  ~TMemoryFiles() { SetFileSystem(Previous); }
  TMemoryFiles(const TMemoryFiles&) = delete;
  TMemoryFiles& operator=(const TMemoryFiles&) = delete;

  void Add(const std::string& Name, std::vector<uint8_t> Bytes) { Files.Add(Name, std::move(Bytes)); }
  int OpenCount() const { return Files.OpenCount(); }
  TMemoryFileSystem Files;

 private:
  TFileSystem* Previous = nullptr;
};

// The disk, with every name it is asked to open written down.
class TCountingDisk : public TFileSystem {
 public:
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override {
    Opened.push_back(Name);
    return Disk.Open(Name);
  }
  bool Exists(const std::string& Name) override { return Disk.Exists(Name); }
  std::vector<std::string> Opened;

 private:
  TDiskFileSystem Disk;
};
