/*
 * Reads files whole or by range, and replaces files atomically, over plain POSIX calls whose
 * failures become Result errors. RegularFile::open checks the descriptor it has just opened, and
 * the object then owns that descriptor until it is destroyed. Ranged reads go through read_into,
 * whole reads through read_to_end. Both overloads of write_file_atomic end in the one taking
 * parts, where the order write, fsync, close, rename is what protects the previous file.
 */
#include "util/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

namespace journaling_app::util {

namespace {

// Takes the code as an argument because cleanup calls such as close may change errno before the
// error is built.
std::unexpected<Error> system_error(int err) {
  return fail(std::generic_category().message(err), err);
}

// The directory to create and sync in: "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Reads `fd` to its end, or to one byte past `max_bytes`.
Result<std::vector<std::uint8_t>> read_to_end(int fd, std::uint64_t size_hint,
                                              std::uint64_t max_bytes) {
  std::vector<std::uint8_t> out;
  // The hint only saves reallocations; capping it keeps a huge file from reserving more than the
  // limit.
  out.reserve(static_cast<std::size_t>(std::min(size_hint, max_bytes)));
  std::uint8_t buffer[1 << 16];
  // Goes on at exactly max_bytes, so a result longer than the limit tells the caller that the file
  // is too large. With a limit of 100, a 100-byte file needs one more read, which answers 0.
  while (out.size() <= max_bytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

}  // namespace

std::unexpected<Error> errno_failure(std::string_view what) {
  // Saved first, since building the strings may change errno.
  const int err = errno;
  return fail(std::string(what) + ": " + std::generic_category().message(err), err);
}

std::string size_in_words(std::uint64_t bytes) {
  // Only exact multiples get the larger unit: 65536 is "64 KiB", but 1536 stays "1536 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string larger_than(std::uint64_t max_bytes) {
  return "larger than " + size_in_words(max_bytes);
}

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  auto bytes = read_to_end(fd, 0, std::numeric_limits<std::uint64_t>::max());
  ::close(fd);
  return bytes;
}

Result<RegularFile> RegularFile::open(const std::string& path, Links links) {
  // Non-blocking, so that opening a FIFO without a writer returns at once; it is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // ELOOP also comes from too many links in the directories of the path, so lstat confirms that
    // the last step is itself a link. The code is kept because lstat may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err == ELOOP && links == Links::refuse && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
      return fail("a symbolic link, which is not followed", err);
    return system_error(err);
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return system_error(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  return RegularFile(fd, static_cast<std::uint64_t>(st.st_size));
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> RegularFile::read_into(void* out, std::uint64_t offset,
                                           std::size_t count) const {
  auto* at = static_cast<char*>(out);
  std::size_t done = 0;
  // pread may answer fewer bytes than asked before the end, so it is repeated for the remainder;
  // only 0 means the end. It leaves the file position alone, so ranged reads do not disturb one
  // another.
  while (done < count) {
    const ssize_t n = ::pread(fd_, at + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::string> RegularFile::read_at(std::uint64_t offset, std::size_t count) const {
  std::string out(count, '\0');
  auto done = read_into(out.data(), offset, count);
  if (!done) return std::unexpected(done.error());
  // Drops the unread zeros: 100 bytes asked at offset 950 of a 1000-byte file give 50, and an
  // offset past the end gives an empty string.
  out.resize(*done);
  return out;
}

Result<std::vector<std::uint8_t>> RegularFile::read_bytes_at(std::uint64_t offset,
                                                             std::size_t count) const {
  std::vector<std::uint8_t> out(count);
  auto done = read_into(out.data(), offset, count);
  if (!done) return std::unexpected(done.error());
  out.resize(*done);
  return out;
}

Result<std::vector<std::uint8_t>> RegularFile::read_whole(std::uint64_t max_bytes) const {
  // Refuses by the size at opening, before anything is read; the check after reading covers
  // growth.
  if (size_ > max_bytes) return fail(larger_than(max_bytes));
  // read_to_end uses the descriptor's shared position, which an earlier read_whole leaves at the
  // end.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return system_error(errno);
  auto bytes = read_to_end(fd_, size_, max_bytes);
  if (bytes && bytes->size() > max_bytes) return fail(larger_than(max_bytes));  // it grew meanwhile
  return bytes;
}

Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                    std::uint64_t max_bytes, Links links) {
  auto file = RegularFile::open(path, links);
  if (!file) return std::unexpected(file.error());
  return file->read_whole(max_bytes);
}

Result<void> write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes,
                               mode_t mode) {
  const std::span<const std::uint8_t> whole[] = {bytes};
  return write_file_atomic(path, whole, mode);
}

Result<void> write_file_atomic(const std::string& path,
                               std::span<const std::span<const std::uint8_t>> parts, mode_t mode) {
  const std::string dir = parent_of(path);
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // In the target's own directory, because rename cannot cross file systems. "/a/b" gives
  // "/a/.b.tmp-XXXXXX"; for "/b" the directory is left out to avoid a double slash.
  std::string temp = (dir == "/" ? "" : dir) + "/." + name + ".tmp-XXXXXX";

  // Replaces the X's within `temp` itself, so the later unlink and rename use the real name.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) return system_error(errno);
  // For failures while the descriptor is still open; `err` is passed by value, so close and unlink
  // cannot change it.
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return system_error(err);
  };

  // fchmod ignores the umask, so the file gets exactly `mode`, and gets it before it appears under
  // its final name.
  if (mode != 0600 && ::fchmod(fd, mode) != 0) return abandon(errno);
  for (const auto bytes : parts) {
    std::size_t done = 0;
    // write may take only part of the bytes; `done` marks where the next call resumes.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return abandon(errno);
      }
      done += static_cast<std::size_t>(n);
    }
  }
  // Must come before the rename: otherwise a crash could leave the final name on a file whose
  // contents never reached the disk.
  if (::fsync(fd) != 0) return abandon(errno);
  // Does not use abandon, since a second close could hit a descriptor that another thread has
  // since been given.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return system_error(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return system_error(err);
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure to open or sync the directory is not reported, as the new file is already in place.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return ok();
}

}  // namespace journaling_app::util
