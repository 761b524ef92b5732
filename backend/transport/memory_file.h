#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

// Sealed memory files: how large texts and bytes cross between the program and its web process
// without being copied through WebKit's messages. The writer fills the file and seals it, so the
// reader may trust the size it sees: nobody can change the contents under it. Header-only, for the
// web process extension links nothing of the back end. Failures answer -1 or false with errno set.
namespace journaling_app::transport::memory_file {

// A file descriptor, closed with its owner unless released.
class Owned {
 public:
  Owned() = default;
  explicit Owned(int fd) : fd_(fd) {}
  Owned(Owned&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  // Hands the descriptor over; the caller closes it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A new, empty memory file, or -1.
inline int create(const char* name) {
  return ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// Plain bytes fill a new memory file a few times faster through write() than through a mapping,
// which takes a page fault for each page.
inline bool write_all(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

inline bool seal(int fd) {
  return ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

// True when the file is sealed against any change and holds exactly `size` bytes.
inline bool sealed_with_size(int fd, std::uint64_t size) {
  constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  const int seals = ::fcntl(fd, F_GET_SEALS);
  struct stat info {};
  if (seals < 0 || (seals & kNeeded) != kNeeded || ::fstat(fd, &info) != 0) return false;
  if (static_cast<std::uint64_t>(info.st_size) == size) return true;
  errno = EINVAL;
  return false;
}

// Reads `out.size()` bytes from `offset` on.
inline bool read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace journaling_app::transport::memory_file
