#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace journaling_app::host {

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // the page, relative to the app's origin
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximized = false;
};

// The application configuration fixed at build time (config/app.json, compiled in by the asset
// generator together with the icons and the front end).
struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view csp;  // the configured content security policy
  WindowConfig main_window;
  std::span<const std::uint8_t> window_icon_png;  // the default window icon (32 x 32)
  std::span<const std::uint8_t> tray_icon_png;    // the configured status-bar image (512 x 512)
  bool tray_icon_as_template = false;
};

}  // namespace journaling_app::host
