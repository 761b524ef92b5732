#pragma once

#include <memory>
#include <string>

#include "host/platform.h"
#include "host/url_opener.h"
#include "ipc/event_bus.h"
#include "shell/dialogs.h"
#include "shell/window_control.h"

namespace journaling_app::shell {

// Opens addresses with xdg-open, started without a shell; the address is its only argument.
class XdgUrlOpener : public host::UrlOpener {
 public:
  Result<void> open(const std::string& url) override;
};

// The real platform services of this process, and the Platform struct handed to command bodies.
// A service not built yet stays null in the struct; add each one here as it arrives (native
// dialogs, launch at login, global shortcut, keychain, owner authentication).
struct PlatformServices {
  GtkWindowControl window;
  XdgUrlOpener urls;
  ipc::EventBus events;
  GtkDialogs dialogs;
#ifdef TAVRIN_E2E
  std::unique_ptr<host::Dialogs> scripted_dialogs = scripted_dialogs_from_env();
#endif

  host::Platform platform();
};

}  // namespace journaling_app::shell
