#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/secret.h"

namespace journaling_app::platform {
class Keychain;
class OwnerAuth;
}  // namespace journaling_app::platform

// The app lock: a passphrase-derived key kept in the keychain, read into the key slot once the
// device owner is confirmed.
namespace journaling_app::auth {

inline constexpr std::string_view kKeychainService = "com.tavrin.journaling";
inline constexpr std::string_view kKeychainAccount = "database_key";
inline constexpr int kLockIterations = 100'000;
inline constexpr std::string_view kAuthConfigFile = "auth-config.json";
// Shown by the system's owner prompt where it shows the caller's reason.
inline constexpr std::string_view kUnlockReason = "Unlock your journal";

struct AuthError {
  enum class Kind { Keychain, BiometricFailed };
  Kind kind;
  std::string text;

  // The display text: "Keychain error: …" or "Biometric authentication failed: …".
  std::string message() const;
};

template <typename T>
using AuthResult = std::expected<T, AuthError>;

// Lower-case hex, two digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// Set-up: a fresh 32-byte salt, the key derived from the passphrase, stored in the keychain item
// (replacing an earlier one in one step, so a failed store keeps the old lock). Returns the salt's
// hex text.
AuthResult<std::string> setup_biometric_auth(platform::Keychain* keychain,
                                             std::string_view passphrase);

// Unlock: confirms the device owner, then reads the key's hex text from the keychain item.
AuthResult<util::SecretText> authenticate_with_biometrics(platform::Keychain* keychain,
                                                          platform::OwnerAuth* owner);

// Whether the keychain item can be read.
bool is_configured(platform::Keychain* keychain);

// Writes auth-config.json into the data directory (temp file, then renamed). The error is the
// file system's text.
Result<void> write_auth_config(const std::string& data_dir, std::string_view salt_hex);

}  // namespace journaling_app::auth
