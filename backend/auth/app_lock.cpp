/*
 * Derives a key from a passphrase with PBKDF2, keeps its hex text in a keychain item and hands
 * that text back once the device owner is confirmed. Set-up and unlock meet only in that item,
 * through the same service and account names. The salt takes another way: set-up returns it, and
 * the caller passes it to write_auth_config. A null keychain or owner pointer becomes an error or
 * false and is not dereferenced.
 */
#include "auth/app_lock.h"

#include <array>

#include "platform/keychain.h"
#include "platform/owner_auth.h"
#include "util/crypto.h"
#include "util/file.h"
#include "util/json.h"
#include "util/utf8.h"
#include "util/uuid.h"

namespace journaling_app::auth {

namespace {

std::unexpected<AuthError> keychain_error(std::string text) {
  return std::unexpected(AuthError{AuthError::Kind::Keychain, std::move(text)});
}

std::unexpected<AuthError> owner_error(std::string text) {
  return std::unexpected(AuthError{AuthError::Kind::BiometricFailed, std::move(text)});
}

constexpr const char* kNoKeychain = "no keychain is available";

}  // namespace

std::string AuthError::message() const {
  return (kind == Kind::Keychain ? "Keychain error: " : "Biometric authentication failed: ") + text;
}

// The high four bits come first, so the byte 0xA5 becomes "a5" and an empty span gives an empty
// string.
std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// Nothing is stored unless the derivation succeeds, and the salt is returned only after the store
// has worked, so a caller holding a salt knows the matching key is in the keychain. The 32 salt
// bytes come back as 64 hex digits.
AuthResult<std::string> setup_biometric_auth(platform::Keychain* keychain,
                                             std::string_view passphrase) {
  std::array<std::uint8_t, util::kSaltBytes> salt{};
  util::random_bytes(salt.data(), salt.size());
  util::SecretKey key;
  if (auto r = util::pbkdf2_sha256(passphrase, salt, kLockIterations, key.bytes()); !r)
    return keychain_error("Failed to derive key: " + r.error().message);
  const util::SecretText key_hex(to_hex(key.bytes()));

  if (keychain == nullptr)
    return keychain_error(std::string("Failed to store in keychain: ") + kNoKeychain);
  if (auto r = keychain->set(kKeychainService, kKeychainAccount, key_hex.view()); !r)
    return keychain_error("Failed to store in keychain: " + r.error().message);
  return to_hex(salt);
}

AuthResult<util::SecretText> authenticate_with_biometrics(platform::Keychain* keychain,
                                                          platform::OwnerAuth* owner) {
  if (owner == nullptr) return owner_error("no owner authentication is available");
  // Confirmation must stay ahead of the keychain read: a refused prompt returns before the key is
  // ever fetched.
  if (auto r = owner->confirm_owner(std::string(kUnlockReason)); !r)
    return owner_error(r.error().message);

  if (keychain == nullptr)
    return keychain_error(std::string("Failed to retrieve from keychain: ") + kNoKeychain);
  auto stored = keychain->get(kKeychainService, kKeychainAccount);
  if (!stored) return keychain_error("Failed to retrieve from keychain: " + stored.error().message);
  util::SecretText key(std::move(*stored));
  // Set-up stores hex digits, which are plain ASCII, so this fails only for an item whose content
  // is not what set-up wrote.
  if (auto fault = util::utf8_error(key.view()))
    return keychain_error("Invalid UTF-8 in keychain: " + *fault);
  return key;
}

// Any failed read counts as not configured, not just a missing item. No owner prompt is requested
// through OwnerAuth here.
bool is_configured(platform::Keychain* keychain) {
  if (keychain == nullptr) return false;
  auto stored = keychain->get(kKeychainService, kKeychainAccount);
  if (!stored) return false;
  // The read brings the real key into memory though only its presence matters, so the copy is
  // wiped before returning.
  util::wipe(*stored);
  return true;
}

namespace {

// The bytes of auth-config.json for a salt.
std::string auth_config_text(std::string_view salt_hex) {
  const util::Json config = {{"enabled", true}, {"salt", salt_hex}, {"use_biometrics", true}};
  return util::dump_pretty(config);
}

}  // namespace

Result<void> write_auth_config(const std::string& data_dir, std::string_view salt_hex) {
  const std::string text = auth_config_text(salt_hex);
  const std::string path = data_dir + "/" + std::string(kAuthConfigFile);
  return util::write_file_atomic(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace journaling_app::auth
