#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace journaling_app::util {

bool is_valid_utf8(std::string_view bytes);

// Checks text that arrives in pieces, a sequence possibly split between two of them.
class Utf8Checker {
 public:
  // False once the text so far can't be valid UTF-8.
  bool feed(std::string_view piece);
  // At the end of the text: whether no sequence was left unfinished.
  bool finish() const { return unfinished_.empty(); }

 private:
  std::string unfinished_;  // the last piece's trailing bytes, which the next may complete
};

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bad` set to how many bytes form the
// maximal ill-formed subpart there (at least 1).
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, std::size_t& bad);

// nullopt for valid UTF-8; otherwise the decoder's text for the first fault, such as "invalid utf-8
// sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 5".
std::optional<std::string> utf8_error(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace journaling_app::util
