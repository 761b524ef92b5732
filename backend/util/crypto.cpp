/*
 * Derives keys from passphrases with OpenSSL and encrypts byte strings with libsodium. A
 * passphrase goes through pbkdf2_sha256 into a SecretKey, whose bytes then serve as the key for
 * seal and open_sealed. Those two handle the payload layout and the display texts, and leave the
 * cipher work to aead_encrypt and aead_decrypt. No state is kept between calls: key, nonce and
 * salt come in as arguments, apart from the nonce that seal draws itself.
 */
#include "util/crypto.h"

#include <openssl/evp.h>
#include <sodium.h>

#include "util/uuid.h"

namespace journaling_app::util {

namespace {
// Shared by a missing tag and a tag that does not match, so the error does not tell which it was.
constexpr const char* kCipherFault = "authentication failed";
}

// Moving an array copies its bytes, so the source is wiped to leave the key in one place only.
SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  // Without this test a self-move would wipe the key it is meant to keep.
  if (this != &other) {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

SecretKey::~SecretKey() {
  // Unlike a plain memset, sodium_memzero is not dropped by the optimizer for a dying object.
  sodium_memzero(bytes_.data(), bytes_.size());
}

Result<void> pbkdf2_sha256(std::string_view passphrase, std::span<const std::uint8_t> salt,
                           int iterations, std::span<std::uint8_t> out) {
  // An empty span may hold a null pointer; OpenSSL gets a valid address with length 0 instead.
  static const std::uint8_t kEmpty = 0;
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()),
                        salt.empty() ? &kEmpty : salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1) {
    // Leaves no partly derived key in the caller's buffer.
    sodium_memzero(out.data(), out.size());
    return fail("key derivation failed");
  }
  return ok();
}

Result<SecretKey> derive_key(std::string_view passphrase, std::span<const std::uint8_t> salt) {
  SecretKey key;
  // The span's fixed 32 bytes set how much key is derived.
  if (auto r = pbkdf2_sha256(passphrase, salt, kKeyIterations, key.bytes()); !r)
    return std::unexpected(r.error());
  return key;
}

Result<std::vector<std::uint8_t>> aead_encrypt(std::span<const std::uint8_t, kKeyBytes> key,
                                               std::span<const std::uint8_t, kNonceBytes> nonce,
                                               std::span<const std::uint8_t> plaintext,
                                               std::span<const std::uint8_t> associated) {
  ensure_sodium();
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
    return fail("message too long");
  // The tag follows the ciphertext: 100 bytes of plaintext need 116.
  std::vector<std::uint8_t> out(plaintext.size() + kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(
          out.data(), &written, plaintext.data(), plaintext.size(),
          associated.empty() ? nullptr : associated.data(), associated.size(), nullptr,
          nonce.data(), key.data()) != 0)
    return fail(kCipherFault);
  out.resize(written);
  return out;
}

Result<std::vector<std::uint8_t>> aead_decrypt(std::span<const std::uint8_t, kKeyBytes> key,
                                               std::span<const std::uint8_t, kNonceBytes> nonce,
                                               std::span<const std::uint8_t> sealed,
                                               std::span<const std::uint8_t> associated) {
  ensure_sodium();
  // Too short to hold the tag: refuse before any length arithmetic.
  if (sealed.size() < kTagBytes) return fail(kCipherFault);
  // The size check above keeps this from wrapping; exactly 16 bytes give an empty plaintext.
  std::vector<std::uint8_t> out(sealed.size() - kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, sealed.data(),
                                                 sealed.size(),
                                                 associated.empty() ? nullptr : associated.data(),
                                                 associated.size(), nonce.data(), key.data()) != 0)
    return fail(kCipherFault);
  out.resize(written);
  return out;
}

Result<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> key,
                                       std::span<const std::uint8_t> content) {
  // first<kKeyBytes>() below is undefined on a shorter span, so the length is settled here.
  if (key.size() != kKeyBytes) return fail("Invalid key length");
  // A nonce must not repeat under one key; 24 random bytes make a repeat negligible without a
  // counter.
  std::array<std::uint8_t, kNonceBytes> nonce{};
  random_bytes(nonce.data(), nonce.size());
  auto sealed = aead_encrypt(key.first<kKeyBytes>(), nonce, content);
  if (!sealed) return fail("Encryption failed: " + sealed.error().message);
  std::vector<std::uint8_t> payload;
  payload.reserve(kNonceBytes + sealed->size());
  payload.insert(payload.end(), nonce.begin(), nonce.end());
  payload.insert(payload.end(), sealed->begin(), sealed->end());
  return payload;
}

Result<std::vector<std::uint8_t>> open_sealed(std::span<const std::uint8_t> key,
                                              std::span<const std::uint8_t> payload) {
  if (key.size() != kKeyBytes) return fail("Invalid key length");
  // Guards the split below. A payload of 30 bytes passes, but leaves 6 for aead_decrypt, which
  // refuses them as "Decryption failed".
  if (payload.size() < kNonceBytes) return fail("Invalid encrypted data: too short");
  auto content = aead_decrypt(key.first<kKeyBytes>(), payload.first<kNonceBytes>(),
                              payload.subspan(kNonceBytes));
  if (!content) return fail("Decryption failed: " + content.error().message);
  return std::move(*content);
}

}  // namespace journaling_app::util
