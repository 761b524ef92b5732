#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "transport/memory_file.h"
#include "util/result.h"

// An answer's text in the form the page's JavaScript string takes, so that the web process makes
// the string with one copy instead of decoding UTF-8 on the page's thread: plain ASCII stays bytes
// (a one-byte string there) and is followed by a NUL; anything else becomes UTF-16 code units in
// host byte order, ill-formed UTF-8 as U+FFFD.
namespace journaling_app::transport {

struct PageText {
  bool wide = false;
  std::string bytes;  // ASCII and its NUL, or UTF-16 units
};

PageText page_text(std::string_view utf8);

// The same in a sealed memory file for the web process to read: large answers go this way rather
// than being copied through WebKit's messages. Owns the file descriptor.
class SharedPageText {
 public:
  SharedPageText(memory_file::Owned file, std::uint64_t units, bool wide)
      : file_(std::move(file)), units_(units), wide_(wide) {}

  int fd() const { return file_.get(); }
  // Characters of the string: bytes before the NUL, or UTF-16 units.
  std::uint64_t units() const { return units_; }
  bool wide() const { return wide_; }
  // Hands the descriptor over; the caller closes it.
  int release() { return file_.release(); }

 private:
  memory_file::Owned file_;
  std::uint64_t units_ = 0;
  bool wide_ = false;
};

// Errors carry the system's text and errno.
Result<SharedPageText> share_page_text(std::string_view utf8);

}  // namespace journaling_app::transport
