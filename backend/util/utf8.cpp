/*
 * Checks bytes for well-formed UTF-8, names the first fault, or replaces faults. Each walk steps
 * by the length utf8_sequence_at returns and treats 0 as a fault of `bad` bytes. The piecewise
 * checker holds back a cut-off ending for the next call, so its caller must also ask finish() once
 * the text ends.
 */
#include "util/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace journaling_app::util {

// `i` must be inside `s`; `bad` is left untouched on success.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 fall through to the error: they could only spell ASCII in two bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    const auto c = static_cast<std::uint8_t>(s[i + k]);
    const std::uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) {
      // The offending byte is not counted, so a scan can resume on it: in E2 82 41 `bad` is 2 and
      // 41 is read afresh.
      bad = k;
      return 0;
    }
  }
  return len;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_at(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A false result isn't remembered and a later piece may return true, so the first false must be
// acted on.
bool Utf8Checker::feed(std::string_view piece) {
  std::string joined;
  if (!unfinished_.empty()) {  // rare: a sequence split between two pieces
    joined = unfinished_ + std::string(piece);
    piece = joined;
  }
  // A lead byte among the last three whose sequence runs past the end waits for the next piece.
  std::size_t keep = piece.size();
  for (std::size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
    const auto b = static_cast<unsigned char>(piece[piece.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // For an ending of E2 82 the lead is two back but needs three bytes, so both are held.
    if (need > back) keep = piece.size() - back;
    break;
  }
  const bool valid = is_valid_utf8(piece.substr(0, keep));
  unfinished_ = std::string(piece.substr(keep));
  return valid;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_at(bytes, i, bad);
    if (n != 0) {
      i += n;
      continue;
    }
    const std::string at = std::to_string(i);
    // Incomplete means the bytes ran out after a possible lead: "ab" then E2 82 is incomplete from
    // index 2, while a final FF is invalid.
    if (i + bad >= bytes.size() && bad > 0 && static_cast<std::uint8_t>(bytes[i]) >= 0xC2 &&
        static_cast<std::uint8_t>(bytes[i]) <= 0xF4)
      return "incomplete utf-8 byte sequence from index " + at;
    return "invalid utf-8 sequence of " + std::to_string(bad) + " bytes from index " + at;
  }
  return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t bad = 0;
  std::size_t run = 0;  // start of the pending well-formed run
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_at(bytes, i, bad);
    if (n != 0) {
      i += n;
      continue;
    }
    out.append(bytes.substr(run, i - run));
    out += "\xEF\xBF\xBD";
    // `bad` is at least 1 after a fault, so the loop always advances.
    i += bad;
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

}  // namespace journaling_app::util
