#pragma once

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The digest of an answer's text as it reaches the page, by which the page learns that a whole
// journal's answer is the one it read last time and need not be read again. SHA-256 of each
// stretch, taken on threads of their own (a journal's answer is tens of megabytes), then of the
// text's form, its length and those digests in order. Header-only, for the web process extension
// links nothing of the back end; libgcrypt is the one WebKit has already loaded there.
namespace journaling_app::transport::answer_digest {

inline constexpr std::size_t kStretch = std::size_t{4} * 1024 * 1024;
inline constexpr std::size_t kMostThreads = 8;

// Lower-case hex, 64 characters. `wide`: the bytes are UTF-16 code units, not ASCII.
inline std::string of(bool wide, const std::uint8_t* data, std::size_t size) {
  static const bool kReady = [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  (void)kReady;
  constexpr std::size_t kLength = 32;
  const std::size_t stretches = std::max<std::size_t>(1, (size + kStretch - 1) / kStretch);
  std::vector<std::uint8_t> digests(stretches * kLength);
  auto hash_from = [&](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < stretches; i += step) {
      const std::size_t begin = std::min(size, i * kStretch);
      gcry_md_hash_buffer(GCRY_MD_SHA256, digests.data() + i * kLength, data + begin,
                          std::min(size - begin, kStretch));
    }
  };
  const std::size_t threads = std::min(stretches, kMostThreads);
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(hash_from, t, threads);
    } catch (const std::system_error&) {
      hash_from(t, threads);  // no thread to be had: this one does its share
    }
  }
  hash_from(0, threads);
  for (auto& helper : helpers) helper.join();

  std::vector<std::uint8_t> summary(1 + sizeof(std::uint64_t));
  summary[0] = wide ? 1 : 0;
  const std::uint64_t length = size;
  for (std::size_t i = 0; i < sizeof length; ++i)
    summary[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  summary.insert(summary.end(), digests.begin(), digests.end());
  std::array<std::uint8_t, kLength> whole{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, whole.data(), summary.data(), summary.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * kLength);
  for (const std::uint8_t byte : whole) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 15]);
  }
  return hex;
}

}  // namespace journaling_app::transport::answer_digest
