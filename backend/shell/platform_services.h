#pragma once

#include <memory>
#include <string>

#include "ipc/event_bus.h"
#include "platform/platform.h"
#include "platform/url_opener.h"
#include "shell/desktop_services.h"
#include "shell/dialogs.h"
#include "shell/window_control.h"

namespace journaling_app::shell {

// Opens addresses with xdg-open, started without a shell; the address is its only argument.
class XdgUrlOpener : public platform::UrlOpener {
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
  std::unique_ptr<platform::Dialogs> scripted_dialogs = scripted_dialogs_from_env();
#endif
  DesktopServices desktop;

  platform::Platform platform();
};

}  // namespace journaling_app::shell
