// Outputs written whole or not at all: under a temporary name of their own
// in the output's folder, renamed into place once every byte is written.
#include <fcntl.h>     // Required for: O_CLOEXEC
#include <signal.h>    // Required for: signal(), SIGXFSZ
#include <stdlib.h>    // Required for: mkostemp()
#include <sys/stat.h>  // Required for: fchmod(), umask()
#include <unistd.h>    // Required for: write(), close(), unlink()

#include <cerrno>
#include <cstdio>  // Required for: std::rename()
#include <cstring>

#include "Batch.h"

namespace batch {

namespace {

// The mode a file made with open(..., 0666) would get.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

bool WriteAll(int Fd, const uint8_t* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t n = ::write(Fd, Data, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    Data += n;
    Size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

bool WriteFileWhole(const std::string& Path, const void* Data, size_t Size, std::string& Reason) {
  return WriteFileWith(
      Path, [&](const TWriteBytes& Write) { return Write(static_cast<const uint8_t*>(Data), Size); }, Reason);
}

bool WriteFileWith(const std::string& Path, const std::function<bool(const TWriteBytes&)>& Produce,
                   std::string& Reason) {
  const size_t slash = Path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  // Hidden, unique (O_EXCL) and in the same folder, so that the rename is
  // atomic and two runs into one folder never share it.
  std::string temporary = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    Reason = std::strerror(errno);
    return false;
  }
  AnnounceTemporary(temporary);
  int error = 0;
  const TWriteBytes write = [&](const uint8_t* Data, size_t Size) {
    if (WriteAll(fd, Data, Size)) return true;
    error = errno;
    return false;
  };
  bool written = ::fchmod(fd, NewFileMode()) == 0;
  if (!written) error = errno;
  if (written && !Produce(write)) {
    written = false;
    if (error == 0) error = EIO;
  }
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temporary.c_str(), Path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    Reason = std::strerror(error);
  }
  return written;
}

}  // namespace batch
