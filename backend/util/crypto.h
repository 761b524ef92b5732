#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::util {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kSaltBytes = 32;
inline constexpr int kKeyIterations = 50'000;

// A 32-byte key, overwritten with zeros when it goes out of scope.
class SecretKey {
 public:
  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&& other) noexcept;
  ~SecretKey();

  std::span<std::uint8_t, kKeyBytes> bytes() { return bytes_; }
  std::span<const std::uint8_t, kKeyBytes> bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kKeyBytes> bytes_{};
};

// PBKDF2 with HMAC-SHA-256; fills `out` whole.
Result<void> pbkdf2_sha256(std::string_view passphrase, std::span<const std::uint8_t> salt,
                           int iterations, std::span<std::uint8_t> out);

// The sealing key: PBKDF2-HMAC-SHA-256, 50,000 iterations, over the passphrase bytes exactly as
// given and the raw salt bytes.
Result<SecretKey> derive_key(std::string_view passphrase, std::span<const std::uint8_t> salt);

// XChaCha20-Poly1305 (IETF): ciphertext followed by the 16-byte tag.
Result<std::vector<std::uint8_t>> aead_encrypt(std::span<const std::uint8_t, kKeyBytes> key,
                                               std::span<const std::uint8_t, kNonceBytes> nonce,
                                               std::span<const std::uint8_t> plaintext,
                                               std::span<const std::uint8_t> associated = {});
Result<std::vector<std::uint8_t>> aead_decrypt(std::span<const std::uint8_t, kKeyBytes> key,
                                               std::span<const std::uint8_t, kNonceBytes> nonce,
                                               std::span<const std::uint8_t> sealed,
                                               std::span<const std::uint8_t> associated = {});

// The sealed payload: a fresh random 24-byte nonce, then the ciphertext and tag, no associated
// data. Errors are the display texts: "Invalid key length", "Encryption failed: …".
Result<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> key,
                                       std::span<const std::uint8_t> content);

// Opens a sealed payload. Errors: "Invalid key length", "Invalid encrypted data: too short" (under
// 24 bytes), "Decryption failed: …" (wrong key, any altered byte, or no room for the tag).
Result<std::vector<std::uint8_t>> open_sealed(std::span<const std::uint8_t> key,
                                              std::span<const std::uint8_t> payload);

}  // namespace journaling_app::util
