#include "transport/utf16.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "util/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace journaling_app::transport {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes at `p`, for testing them at once.
std::uint64_t word_at(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

bool is_plain_ascii(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = word_at(bytes.data() + i);
    // A high bit set, or a zero byte (the classic "has zero byte" test).
    if ((word & kHighBits) != 0 || ((word - 0x0101010101010101ull) & ~word & kHighBits) != 0)
      return false;
  }
  for (; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == 0 || b >= 0x80) return false;
  }
  return true;
}

namespace {

constexpr std::size_t kNoUnits = static_cast<std::size_t>(-1);

bool is_continuation(std::uint8_t b) {
  return (b & 0xC0u) == 0x80;
}

// Copies the run of ASCII at `p` as code units, sixteen bytes at a time where the machine allows;
// false when `out` runs out of room first.
bool widen_ascii(const std::uint8_t*& p, const std::uint8_t* end, char16_t*& out,
                 const char16_t* out_end) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16 && out_end - out >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(chunk) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
    p += 16;
    out += 16;
  }
#endif
  for (; p != end && *p < 0x80; ++p) {
    if (out == out_end) return false;
    *out++ = *p;
  }
  return true;
}

// write_utf16 into `room` units at most; nullopt when the text needs more.
std::optional<std::size_t> write_utf16_within(std::string_view bytes, char16_t* out,
                                              std::size_t room) {
  char16_t* const start = out;
  const char16_t* const out_end = out + room;
  const auto* const begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* p = begin;
  while (p != end) {
    if (*p < 0x80) {
      if (!widen_ascii(p, end, out, out_end)) return std::nullopt;
      continue;
    }
    if (out == out_end) return std::nullopt;  // each way below writes a unit or two
    // The two- and three-byte letters of most scripts are checked here; four bytes and faults go
    // the general way.
    const std::ptrdiff_t left = end - p;
    if (p[0] >= 0xC2 && p[0] <= 0xDF && left >= 2 && is_continuation(p[1])) {
      *out++ = static_cast<char16_t>((p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu));
      p += 2;
      continue;
    }
    if ((p[0] & 0xF0u) == 0xE0 && left >= 3 && is_continuation(p[1]) && is_continuation(p[2])) {
      const unsigned code = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
        *out++ = static_cast<char16_t>(code);
        p += 3;
        continue;
      }
    }
    std::size_t bad = 0;
    const std::size_t n = util::utf8_sequence_at(bytes, static_cast<std::size_t>(p - begin), bad);
    if (n == 0) {
      *out++ = 0xFFFD;
      p += bad;
      continue;
    }
    // Four bytes: the shorter well-formed sequences were all taken above.
    if (out_end - out < 2) return std::nullopt;
    const std::uint32_t code =
        ((p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu)) -
        0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    p += n;
  }
  return static_cast<std::size_t>(out - start);
}

// The units of the text if it is well-formed UTF-8 (one for each sequence, two for a four-byte
// one), never more than its bytes.
std::size_t units_if_well_formed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const end = p + bytes.size();
  std::size_t continuations = 0, four_byte_leads = 0;
#if defined(__SSE2__)
  // As signed bytes, continuations are -128..-65 and four-byte leads (and worse) -16..-1.
  const __m128i below_lead = _mm_set1_epi8(-64), below_four = _mm_set1_epi8(-17);
  const __m128i zero = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i four =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, below_four), _mm_cmplt_epi8(chunk, zero));
    continuations += static_cast<std::size_t>(__builtin_popcount(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(chunk, below_lead)))));
    four_byte_leads += static_cast<std::size_t>(
        __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(four))));
  }
#endif
  for (; p != end; ++p) {
    continuations += is_continuation(*p);
    four_byte_leads += *p >= 0xF0;
  }
  return std::min(bytes.size() - continuations + four_byte_leads, bytes.size());
}

}  // namespace

std::size_t write_utf16(std::string_view bytes, char16_t* out) {
  // Never short of room: UTF-8 never takes fewer bytes than UTF-16 takes units.
  return *write_utf16_within(bytes, out, bytes.size());
}

std::size_t write_utf16_in_pieces(std::string_view bytes, char16_t* out, unsigned pieces) {
  // Cuts fall before a lead byte, so no sequence, well-formed or not, is split.
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (unsigned k = 1; k <= pieces; ++k) {
    std::size_t to = std::max(from, k == pieces ? bytes.size() : bytes.size() / pieces * k);
    while (to < bytes.size() && to > from && is_continuation(static_cast<std::uint8_t>(bytes[to])))
      ++to;
    if (to > from) parts.push_back(bytes.substr(from, to - from));
    from = to;
  }
  if (parts.size() < 2) return write_utf16(bytes, out);

  // Each piece's place follows from the units of those before it, known in advance for
  // well-formed text; an ill-formed one is written again in one go.
  std::vector<std::size_t> units(parts.size()), written(parts.size(), kNoUnits);
  const auto on_each_piece = [&](auto&& work) {
    try {
      std::vector<std::jthread> threads;
      for (std::size_t k = 1; k < parts.size(); ++k) threads.emplace_back(work, k);
      work(0);
      return true;
    } catch (const std::system_error&) {  // no thread to be had
      return false;
    }
  };
  if (!on_each_piece([&](std::size_t k) { units[k] = units_if_well_formed(parts[k]); }))
    return write_utf16(bytes, out);
  std::vector<std::size_t> places(parts.size(), 0);
  for (std::size_t k = 1; k < parts.size(); ++k) places[k] = places[k - 1] + units[k - 1];
  const bool written_all = on_each_piece([&](std::size_t k) {
    written[k] = write_utf16_within(parts[k], out + places[k], units[k]).value_or(kNoUnits);
  });
  if (!written_all || written != units) return write_utf16(bytes, out);
  return places.back() + units.back();
}

}  // namespace journaling_app::transport
