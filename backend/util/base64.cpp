#include "util/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>

namespace journaling_app::util {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i)
    t[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kValue = make_table();

std::string symbol_fault(const char* what, unsigned char symbol, std::size_t offset) {
  return std::string(what) + " symbol " + std::to_string(symbol) + ", offset " +
         std::to_string(offset) + ".";
}

}  // namespace

void base64_append(std::string& out, std::span<const std::uint8_t> bytes) {
  // OpenSSL takes an int length: the bytes go in pieces of whole 3-byte groups, so only the last
  // piece gets fill. Pieces this small cost nothing and let a test cross their edges.
  constexpr std::size_t kChunk = std::size_t{3} * 16 * 1024;
  const std::size_t start = out.size();
  const std::size_t length = (bytes.size() + 2) / 3 * 4;
  // One more for the NUL that OpenSSL writes after the text.
  out.resize_and_overwrite(start + length + 1, [&](char* text, std::size_t) {
    auto* at = reinterpret_cast<unsigned char*>(text + start);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
      const std::size_t n = std::min(kChunk, bytes.size() - offset);
      at += EVP_EncodeBlock(at, bytes.data() + offset, static_cast<int>(n));
    }
    return start + length;
  });
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  base64_append(out, bytes);
  return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kValue[c] < 0 && c != '=') return fail(symbol_fault("Invalid", c, i));
  }
  // Symbols end where the "=" fill begins; a "=" followed by anything else is a stray symbol.
  std::size_t symbols = text.size();
  while (symbols > 0 && text[symbols - 1] == '=') --symbols;
  for (std::size_t i = 0; i < symbols; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kValue[c] < 0) return fail(symbol_fault("Invalid", c, i));
  }
  const std::size_t rest = symbols % 4;
  if (rest == 1) return fail("Invalid input length.");
  const std::size_t fill = text.size() - symbols;
  if (fill != (4 - rest) % 4) return fail("Invalid padding.");

  // The bits of the last symbol that fall beyond the last whole byte must be zero.
  if (rest != 0) {
    const std::size_t last = symbols - 1;
    const int mask = rest == 2 ? 0x0F : 0x03;
    if (kValue[static_cast<unsigned char>(text[last])] & mask)
      return fail(symbol_fault("Invalid last", static_cast<unsigned char>(text[last]), last));
  }

  std::vector<std::uint8_t> out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(kValue[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace journaling_app::util
