#pragma once

#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace journaling_app::shell {

// The two status-bar icons: the one the configuration declares (no menu, no handler) and the
// program's own with the Show/Hide and Quit menu. Icons are files for the status-bar host, so
// their images are written to the user's runtime directory first.
class TrayIcons {
 public:
  ~TrayIcons();

  Result<void> create_configured(std::string_view identifier, const std::string& image_path);

  // `on_item` gets the menu item's id. A middle click on the icon (the status-bar host's click)
  // runs `on_item` with "show_hide", which toggles the window just as a click handler would.
  Result<void> create_menu_icon(std::string_view identifier, const std::string& image_path,
                                std::function<void(std::string_view)> on_item);

  // Whether a status-bar host shows the menu icon, so a hidden window can be brought back.
  bool host_present() const;

 private:
  AppIndicator* configured_ = nullptr;
  AppIndicator* menu_icon_ = nullptr;
  std::function<void(std::string_view)> on_item_;
};

// Writes an icon image to $XDG_RUNTIME_DIR/<identifier>/<name> and returns its path.
Result<std::string> write_runtime_icon(std::string_view identifier, std::string_view name,
                                       std::span<const std::uint8_t> png);

}  // namespace journaling_app::shell
