#include "transport/page_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "transport/utf16.h"

namespace journaling_app::transport {

namespace {

std::unexpected<Error> system_failure(const char* what) {
  const int code = errno;
  return fail(std::string(what) + ": " + std::strerror(code), code);
}

// A long text is written on a few threads at once: it is most of a large answer's way to the page.
unsigned pieces_for(std::size_t bytes) {
  constexpr std::size_t kPieceBytes = 1 << 20;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({bytes / kPieceBytes + 1, cores, 4}));
}

// Plain bytes fill a new memory file a few times faster through write() than through a mapping,
// which takes a page fault for each page.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

PageText page_text(std::string_view utf8) {
  PageText text;
  text.wide = !is_plain_ascii(utf8);
  if (!text.wide) {
    text.bytes.reserve(utf8.size() + 1);
    text.bytes.append(utf8);
    text.bytes += '\0';
    return text;
  }
  std::u16string units(utf8.size(), u'\0');
  units.resize(write_utf16(utf8, units.data()));
  text.bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  return text;
}

SharedPageText::SharedPageText(SharedPageText&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), units_(other.units_), wide_(other.wide_) {}

SharedPageText& SharedPageText::operator=(SharedPageText&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    units_ = other.units_;
    wide_ = other.wide_;
  }
  return *this;
}

SharedPageText::~SharedPageText() {
  if (fd_ >= 0) ::close(fd_);
}

int SharedPageText::release() {
  return std::exchange(fd_, -1);
}

Result<SharedPageText> share_page_text(std::string_view utf8) {
  const bool wide = !is_plain_ascii(utf8);
  const int raw = ::memfd_create("tavrin-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (raw < 0) return system_failure("memfd_create");
  SharedPageText shared(raw, 0, wide);
  std::size_t units = utf8.size();
  if (wide) {
    // Room for the longest form, cut to the real length once written.
    const std::size_t room = utf8.size() * sizeof(char16_t);
    if (::ftruncate(raw, static_cast<off_t>(room)) != 0) return system_failure("ftruncate");
    void* map = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, raw, 0);
    if (map == MAP_FAILED) return system_failure("mmap");
    units = write_utf16_in_pieces(utf8, static_cast<char16_t*>(map), pieces_for(utf8.size()));
    ::munmap(map, room);
    if (::ftruncate(raw, static_cast<off_t>(units * sizeof(char16_t))) != 0)
      return system_failure("ftruncate");
  } else if (!write_all(raw, utf8) || !write_all(raw, std::string_view("", 1))) {
    return system_failure("write");
  }
  // The reader may then trust the size it sees: nobody can change the text under it.
  if (::fcntl(raw, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return system_failure("fcntl");
  return SharedPageText(shared.release(), units, wide);
}

}  // namespace journaling_app::transport
