/*
 * Exposes the app lock as four commands and wraps each outcome in an envelope with a code the
 * caller can tell apart. The commands share the keychain item and the key slot in the app state:
 * unlock fills the slot, lock clears it, and set-up leaves it alone, so a new key reaches the slot
 * only through a later unlock.
 */
#include "auth/auth_commands.h"

#include <string_view>
#include <vector>

#include "auth/app_lock.h"
#include "util/secret.h"

namespace journaling_app::commands {

namespace {

constexpr std::string_view AUTH_FAILED = "AUTH_FAILED";
constexpr std::string_view AUTH_SETUP_ERROR = "AUTH_SETUP_ERROR";
constexpr std::string_view CONFIG_ERROR = "CONFIG_ERROR";

ipc::Reply auth_check_configured(const ipc::Call& call) {
  return ipc::envelope_ok({{"configured", auth::is_configured(call.platform().keychain)}});
}

ipc::Reply auth_setup(const ipc::Call& call) {
  const util::SecretText passphrase(call.text("passphrase"));
  auto salt = auth::setup_biometric_auth(call.platform().keychain, passphrase.view());
  if (!salt) return ipc::envelope_error(AUTH_SETUP_ERROR, salt.error().message());
  // The keychain already holds the new key at this point, so CONFIG_ERROR means the key was stored
  // but the file with its salt was not written.
  if (auto r = auth::write_auth_config(call.app_state().app_data_dir, *salt); !r)
    return ipc::envelope_error(CONFIG_ERROR, "Failed to save config: " + r.error().message);
  return ipc::envelope_ok({{"configured", true}});
}

ipc::Reply auth_unlock(const ipc::Call& call) {
  auto key =
      auth::authenticate_with_biometrics(call.platform().keychain, call.platform().owner_auth);
  if (!key) return ipc::envelope_error(AUTH_FAILED, key.error().message());
  // Reached only on success; a failed unlock leaves the slot as it was.
  call.app_state().key_slot->set_encryption_key(std::move(*key));
  return ipc::envelope_ok({{"unlocked", true}});
}

ipc::Reply auth_lock(const ipc::Call& call) {
  // Only the slot is emptied. The keychain item stays, so a later auth_unlock can read it again.
  call.app_state().key_slot->clear_encryption_key();
  return ipc::envelope_ok({{"locked", true}});
}

}  // namespace

std::span<const ipc::CommandSpec> auth_command_rows() {
  using namespace ipc::rows;
  // Static because the returned span points into this vector, which must outlive the call.
  static const std::vector<ipc::CommandSpec> kRows = {
      {"auth_check_configured", {}, G::Platform, A::Envelope, auth_check_configured},
      {"auth_setup", {{"passphrase", Text}}, G::AppState | G::Platform, A::Envelope, auth_setup},
      {"auth_unlock", {}, G::AppState | G::Platform, A::Envelope, auth_unlock},
      {"auth_lock", {}, G::AppState, A::Envelope, auth_lock},
  };
  return kRows;
}

}  // namespace journaling_app::commands
