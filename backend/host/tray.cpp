#include "host/tray.h"

#include "host/window_actions.h"
#include "platform/window.h"

namespace journaling_app::host {

std::span<const TrayMenuItem> tray_menu_items() {
  static constexpr TrayMenuItem kItems[] = {{kShowHideItem, "Show/Hide"}, {kQuitItem, "Quit"}};
  return kItems;
}

namespace {

// Hides a visible main window; shows and focuses a hidden one (or one whose state is unknown).
// Failures are ignored: the user can simply click again.
void toggle_main_window(platform::WindowControl* window) {
  (void)toggle_visibility(window);
}

}  // namespace

TrayAction on_tray_menu_event(std::string_view item_id, platform::WindowControl* window) {
  if (item_id == kQuitItem) return TrayAction::Quit;
  if (item_id == kShowHideItem) toggle_main_window(window);
  return TrayAction::Nothing;
}

void on_tray_icon_click(platform::WindowControl* window) {
  toggle_main_window(window);
}

void on_main_window_close(platform::WindowControl& window, bool tray_host_present) {
  if (tray_host_present)
    (void)window.hide();
  else
    (void)window.minimize();
}

}  // namespace journaling_app::host
