#pragma once

#include <memory>

#include "host/app_config.h"
#include "host/autostart.h"
#include "platform/owner_auth.h"
#include "platform/platform.h"
#include "shell/secret_keychain.h"
#include "shell/x11_shortcuts.h"

namespace journaling_app::shell {

// Launch at login, the global shortcut, the keychain and the owner check of this process.
struct DesktopServices {
  X11ShortcutService shortcuts;
  SecretServiceKeychain keychain;
  std::unique_ptr<host::XdgAutostart> autostart;  // null when no config home can be found
  std::unique_ptr<platform::OwnerAuth> owner_auth;

  // Sets up what depends on the configuration and the environment; once, before commands run.
  void configure(const host::AppConfig& config);
  void install(platform::Platform& platform);
};

}  // namespace journaling_app::shell
