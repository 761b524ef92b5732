/*
 * Builds the services that depend on configuration and environment, then lends them to the
 * platform table. configure must run before install, because install copies the raw pointers held
 * at that moment. Ownership stays here, so this object must outlive the table's use.
 */
#include "shell/desktop_services.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/polkit_owner_auth.h"

namespace journaling_app::shell {

namespace {

// An empty variable counts as unset, so an empty HOME still reaches the fallback in configure.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

#ifdef TAVRIN_E2E
// Test builds answer the owner check from TAVRIN_E2E_OWNER_AUTH: "allow" confirms, any other
// text refuses with that text. Unset, the real check runs.
std::unique_ptr<platform::OwnerAuth> scripted_owner_auth() {
  auto answer = env_value("TAVRIN_E2E_OWNER_AUTH");
  if (!answer) return nullptr;
  auto scripted = std::make_unique<platform::ScriptedOwnerAuth>();
  if (*answer != "allow") scripted->set_default(fail(*answer));
  return scripted;
}
#endif

}  // namespace

void DesktopServices::configure(const host::AppConfig& config) {
  std::optional<std::string> home = env_value("HOME");
  if (!home) home = g_get_home_dir();
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto entry = host::autostart_entry_path(env_value("XDG_CONFIG_HOME"), home, config.identifier);
  // Without an entry path or a readable program link, autostart stays null and install passes that
  // null on.
  if (entry && !ec)
    autostart = std::make_unique<host::XdgAutostart>(*entry, program.string(),
                                                     std::string(config.product_name));

#ifdef TAVRIN_E2E
  owner_auth = scripted_owner_auth();
#endif
  // A scripted answer set above wins; otherwise the pointer is null here and the polkit check is
  // used.
  if (!owner_auth) owner_auth = std::make_unique<PolkitOwnerAuth>(config.identifier);
}

void DesktopServices::install(platform::Platform& platform) {
  platform.shortcuts = &shortcuts;
  platform.keychain = &keychain;
  platform.autostart = autostart.get();
  platform.owner_auth = owner_auth.get();
}

}  // namespace journaling_app::shell
