// The buffered file and the two file systems behind it.
#include "FileAccess.h"

#include <fcntl.h>     // Required for: open()
#include <sys/stat.h>  // Required for: fstat(), stat()
#include <unistd.h>    // Required for: read(), lseek(), close()

#include <algorithm>
#include <cerrno>

#include "Slashes.h"

namespace {

// The refill size of TFile's buffer, and the request size at and above which ReadSlow bypasses
// that buffer.
constexpr int64_t kBufferSize = 64 * 1024;

class TDiskBackend : public TFileBackend {
 public:
  explicit TDiskBackend(int Descriptor) : Fd(Descriptor) {}
  ~TDiskBackend() override { ::close(Fd); }
  TDiskBackend(const TDiskBackend&) = delete;
  TDiskBackend& operator=(const TDiskBackend&) = delete;

  int64_t Read(void* Destination, int64_t Count) override {
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(Destination);
    while (total < Count) {
      // Each call asks for at most 1 GiB; reads interrupted by a signal are retried, and a read
      // returning 0 ends the loop at end of file.
      const ssize_t got = ::read(Fd, out + total, static_cast<size_t>(std::min<int64_t>(Count - total, 1 << 30)));
      if (got < 0 && errno == EINTR) continue;
      // An error after some bytes reports those bytes; only an error before any gives -1.
      if (got < 0) return total > 0 ? total : -1;
      if (got == 0) break;
      total += got;
    }
    return total;
  }
  bool Seek(int64_t Position) override { return ::lseek(Fd, Position, SEEK_SET) >= 0; }
  int64_t Size() override {
    struct stat info {};
    return ::fstat(Fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  }

 private:
  int Fd;
};

// A file of a TMemoryFileSystem, counted while open; the bytes stay alive
// while it is open even if the file is removed.
class TMemoryBackend : public TBytesBackend {
 public:
  TMemoryBackend(std::shared_ptr<const std::vector<uint8_t>> Held, std::shared_ptr<int> OpenCounter)
      : TBytesBackend(Held->data(), Held->size()), Data(std::move(Held)), Counter(std::move(OpenCounter)) {
    ++*Counter;
  }
  ~TMemoryBackend() override { --*Counter; }
  TMemoryBackend(const TMemoryBackend&) = delete;
  TMemoryBackend& operator=(const TMemoryBackend&) = delete;

 private:
  std::shared_ptr<const std::vector<uint8_t>> Data;
  std::shared_ptr<int> Counter;
};

TFileSystem*& InstalledFileSystem() {
  // Null until SetFileSystem installs one; CurrentFileSystem then falls back to the disk.
  static TFileSystem* installed = nullptr;
  return installed;
}

}  // namespace

int64_t TBytesBackend::Read(void* Destination, int64_t Count) {
  // Reads are clamped to the bytes left: with Length 100 and Pos 90, a request for 64 gives 10; at
  // or past the end, 0.
  if (Count <= 0 || Pos >= Length) return 0;
  const int64_t n = std::min(Count, Length - Pos);
  std::memcpy(Destination, Start + Pos, static_cast<size_t>(n));
  Pos += n;
  return n;
}

bool TBytesBackend::Seek(int64_t Position) {
  // Positions beyond Length are accepted; reads there return 0.
  if (Position < 0) return false;
  Pos = Position;
  return true;
}

// O_CLOEXEC keeps the descriptor out of child processes and O_NOCTTY keeps a terminal from
// becoming the controlling one.
int ReadOpenFlags() { return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY; }

std::unique_ptr<TFileBackend> RegularFileBackend(int Descriptor) {
  if (Descriptor < 0) return nullptr;
  struct stat info {};
  // A descriptor that is not a regular file is closed here, so the caller never has to close a
  // rejected one.
  if (::fstat(Descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(Descriptor);
    return nullptr;
  }
  return std::make_unique<TDiskBackend>(Descriptor);
}

std::unique_ptr<TFileBackend> TDiskFileSystem::Open(const std::string& Name) {
  if (Name.empty()) return nullptr;
  // Without O_NONBLOCK opening a FIFO waits for a writer, for ever; what is
  // opened is then taken only if it is a regular file.
  return RegularFileBackend(::open(ResolveFileName(Name).c_str(), ReadOpenFlags()));
}

bool TDiskFileSystem::Exists(const std::string& Name) {
  if (Name.empty()) return false;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts; directories and devices do
  // not.
  return ::stat(ResolveFileName(Name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void TMemoryFileSystem::Add(const std::string& Name, std::vector<uint8_t> Bytes) {
  // Names are keyed after WithSlashes, and adding a name again replaces its bytes; backends
  // already open keep the old ones.
  Files[WithSlashes(Name)] = std::make_shared<const std::vector<uint8_t>>(std::move(Bytes));
}

void TMemoryFileSystem::Remove(const std::string& Name) { Files.erase(WithSlashes(Name)); }

std::unique_ptr<TFileBackend> TMemoryFileSystem::Open(const std::string& Name) {
  const auto found = Files.find(WithSlashes(Name));
  if (found == Files.end()) return nullptr;
  return std::make_unique<TMemoryBackend>(found->second, OpenFiles);
}

bool TMemoryFileSystem::Exists(const std::string& Name) { return Files.count(WithSlashes(Name)) != 0; }

static thread_local TFileSystem* ThreadFileSystem = nullptr;

TFileSystem& CurrentFileSystem() {
  static TDiskFileSystem disk;
  // A thread's own file system wins over the installed one, which wins over the disk.
  if (ThreadFileSystem != nullptr) return *ThreadFileSystem;
  TFileSystem* installed = InstalledFileSystem();
  return installed != nullptr ? *installed : disk;
}

TFileSystem* SetFileSystem(TFileSystem* FileSystem) {
  TFileSystem* previous = InstalledFileSystem();
  InstalledFileSystem() = FileSystem;
  return previous;
}

TFileSystem* SetThreadFileSystem(TFileSystem* FileSystem) {
  TFileSystem* previous = ThreadFileSystem;
  ThreadFileSystem = FileSystem;
  return previous;
}

TFile TFile::Open(const std::string& Name) {
  TFile file;
  // Backend stays null when the file is not found; such a file reads nothing and reports size -1.
  file.Backend = CurrentFileSystem().Open(Name);
  return file;
}

void TFile::Close() {
  Backend.reset();
  Buffer.clear();
  Buffer.shrink_to_fit();
  BufferStart = BufferPos = BufferEnd = 0;
}

bool TFile::Refill() {
  // BufferStart stays the file offset of Buffer[0]: after a full 65536-byte buffer at offset 0,
  // the next starts at 65536.
  BufferStart += BufferEnd;
  BufferPos = BufferEnd = 0;
  if (Buffer.size() != static_cast<size_t>(kBufferSize)) Buffer.resize(kBufferSize);
  const int64_t got = Backend->Read(Buffer.data(), kBufferSize);
  // A failed read (-1) counts as 0 bytes, so Refill reports false.
  BufferEnd = std::max<int64_t>(got, 0);
  return BufferEnd > 0;
}

int64_t TFile::ReadSlow(uint8_t* Destination, int64_t Count) {
  if (Count <= 0 || !Backend) return 0;
  int64_t delivered = 0;
  // First whatever the buffer still holds.
  const int64_t buffered = BufferEnd - BufferPos;
  if (buffered > 0) {
    std::memcpy(Destination, Buffer.data() + BufferPos, static_cast<size_t>(buffered));
    BufferPos += buffered;
    delivered = buffered;
  }
  // Large blocks go straight to the destination, small ones through the buffer.
  if (Count - delivered >= kBufferSize) {
    // The old buffer is dropped and BufferStart moved past it and then past the direct bytes: with
    // 1000 bytes buffered and Count 200000, 1000 come from the buffer and 199000 straight from the
    // backend.
    BufferStart += BufferEnd;
    BufferPos = BufferEnd = 0;
    const int64_t got = std::max<int64_t>(Backend->Read(Destination + delivered, Count - delivered), 0);
    BufferStart += got;
    delivered += got;
  } else {
    while (delivered < Count && Refill()) {
      const int64_t n = std::min(Count - delivered, BufferEnd - BufferPos);
      std::memcpy(Destination + delivered, Buffer.data() + BufferPos, static_cast<size_t>(n));
      BufferPos += n;
      delivered += n;
    }
  }
  // HadShortRead is set on any shortfall and is not cleared by ReadSlow or Close.
  if (delivered < Count) HadShortRead = true;
  return delivered;
}

void TFile::Skip(int64_t Count) {
  if (Count <= 0 || !Backend) return;
  // A skip inside the buffered bytes only moves BufferPos; a longer one empties the buffer and
  // seeks the backend to Position() plus Count.
  if (Count <= BufferEnd - BufferPos) {
    BufferPos += Count;
    return;
  }
  const int64_t target = Position() + Count;
  BufferStart = target;
  BufferPos = BufferEnd = 0;
  Backend->Seek(target);
}

int64_t TFile::Size() { return Backend ? Backend->Size() : -1; }
