#pragma once

#include <string_view>

namespace journaling_app::host {

// The page's own origin: the custom scheme answered from the embedded assets.
inline constexpr std::string_view kAppScheme = "tavrin";
inline constexpr std::string_view kAppOrigin = "tavrin://localhost";

enum class Navigation {
  Allow,           // stays on the app
  Block,           // the window never leaves the app
  OpenExternally,  // handed to the URL opener, the window stays
};

// What happens to a navigation of the main window's page: `new_window` for a request to open a
// new window, with the link's target ("_blank").
Navigation decide_navigation(std::string_view uri, bool new_window, std::string_view target);

}  // namespace journaling_app::host
