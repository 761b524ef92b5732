#include "util/uuid.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace journaling_app::util {

void ensure_sodium() {
  // sodium_init is idempotent and thread-safe; it only fails when no random source exists at all.
  static const bool kSodiumReady = sodium_init() >= 0;
  if (!kSodiumReady) std::abort();
}

void random_bytes(void* out, std::size_t size) {
  ensure_sodium();
  randombytes_buf(out, size);
}

std::string new_uuid() {
  std::array<std::uint8_t, 16> b{};
  random_bytes(b.data(), b.size());
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace journaling_app::util
