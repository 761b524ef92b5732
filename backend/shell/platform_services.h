#pragma once

#include <memory>
#include <string>

#include "host/platform.h"
#include "host/url_opener.h"
#include "ipc/event_bus.h"
#include "shell/desktop_services.h"
#include "shell/dialogs.h"
#include "shell/window_control.h"

namespace journaling_app::shell {

// Opens addresses with xdg-open, started without a shell; the address is its only argument.
class XdgUrlOpener : public host::UrlOpener {
 public:
  Result<void> open(const std::string& url) override;
};

// The real platform services of this process, and the Platform struct handed to command bodies.
struct PlatformServices {
  GtkWindowControl window;
  XdgUrlOpener urls;
  ipc::EventBus events;
  GtkDialogs dialogs;
#ifdef TAVRIN_E2E
  std::unique_ptr<host::Dialogs> scripted_dialogs = scripted_dialogs_from_env();
#endif
  DesktopServices desktop;

  host::Platform platform();
};

}  // namespace journaling_app::shell
