#pragma once

#include <cstddef>
#include <string_view>

// The page's strings are one byte a character when all of it is plain ASCII, else UTF-16 code
// units: an answer is written in that form here so that the web process makes its string with one
// copy.
namespace journaling_app::transport {

// True when every byte is ASCII other than NUL.
bool is_plain_ascii(std::string_view bytes);

// Writes the bytes as UTF-16 code units, each maximal ill-formed sequence as U+FFFD (as
// utf8_lossy), and answers how many units it wrote. `out` needs room for bytes.size() units:
// UTF-8 never takes fewer bytes than UTF-16 takes units.
std::size_t write_utf16(std::string_view bytes, char16_t* out);

// The same, the text cut into `pieces` written at once on as many threads: for a long text.
std::size_t write_utf16_in_pieces(std::string_view bytes, char16_t* out, unsigned pieces);

}  // namespace journaling_app::transport
