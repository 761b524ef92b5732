#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::util {

// The failure of a system call that just set errno: `what`, ": " and the system's text, its code
// the errno.
std::unexpected<Error> errno_failure(std::string_view what);

// The whole file. The error text is the system's (strerror), its code the errno.
Result<std::vector<std::uint8_t>> read_file(const std::string& path);

// Whether a symbolic link at the last step of a path is followed. Files that come from outside (a
// shared folder, a path the page names) refuse one, so a name cannot stand for a file elsewhere.
enum class Links { follow, refuse };

// A regular file open for reading. A device, FIFO or socket could block the reader or never end:
// the open never blocks, and anything but a regular file is refused at once. Errors: the system's
// text, "not a regular file", or "a symbolic link, which is not followed".
class RegularFile {
 public:
  static Result<RegularFile> open(const std::string& path, Links links = Links::follow);
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&&) = delete;
  ~RegularFile();

  // The size when it was opened.
  std::uint64_t size() const { return size_; }
  // `count` bytes from `offset`, fewer only at the end of the file. Error: the system's text.
  Result<std::string> read_at(std::uint64_t offset, std::size_t count) const;
  // The same as bytes.
  Result<std::vector<std::uint8_t>> read_bytes_at(std::uint64_t offset, std::size_t count) const;
  // The whole file if it holds at most `max_bytes` (it may have grown since it was opened).
  Result<std::vector<std::uint8_t>> read_whole(std::uint64_t max_bytes) const;

 private:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  // Reads up to `count` bytes into `out`; how many there were.
  Result<std::size_t> read_into(void* out, std::uint64_t offset, std::size_t count) const;
  int fd_;
  std::uint64_t size_;
};

// The whole of a regular file (RegularFile::open) of at most `max_bytes`. Errors: those of
// RegularFile::open, or "larger than <n> MiB" (or "<n> bytes").
Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                    std::uint64_t max_bytes,
                                                    Links links = Links::follow);

// "64 KiB", "32 MiB", "100 bytes": a size limit in words, and "larger than" it.
std::string size_in_words(std::uint64_t bytes);
std::string larger_than(std::uint64_t max_bytes);

// Writes `bytes` as the whole file: to a temp file beside it, then renamed over it, so a failure
// never leaves half a file or destroys the previous one. The file gets `mode` (owner-only by
// default). The error text is the system's, its code the errno.
Result<void> write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes,
                               mode_t mode = 0600);
// The same with the file's contents given in parts, one after the other.
Result<void> write_file_atomic(const std::string& path,
                               std::span<const std::span<const std::uint8_t>> parts,
                               mode_t mode = 0600);

}  // namespace journaling_app::util
