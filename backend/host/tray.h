#pragma once

#include <span>
#include <string_view>

namespace journaling_app::platform {
class WindowControl;
}  // namespace journaling_app::platform

namespace journaling_app::host {

struct TrayMenuItem {
  std::string_view id;
  std::string_view label;
};

inline constexpr std::string_view kShowHideItem = "show_hide";
inline constexpr std::string_view kQuitItem = "quit";

// The status-bar menu, in order.
std::span<const TrayMenuItem> tray_menu_items();

enum class TrayAction { Nothing, Quit };

// A click on a status-bar menu item; "quit" asks the caller to end the program with status 0.
TrayAction on_tray_menu_event(std::string_view item_id, platform::WindowControl* window);

// Any click on the status-bar icon, whichever button, press or release.
void on_tray_icon_click(platform::WindowControl* window);

// A close request of the main window, which has already been prevented: the window is hidden when
// a status-bar host shows our icon; without one a hidden window could never be reached again, so
// it is minimised instead.
void on_main_window_close(platform::WindowControl& window, bool tray_host_present);

}  // namespace journaling_app::host
