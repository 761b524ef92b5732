/*
 * Decides where a navigation goes: new windows open outside or are blocked, and the main window
 * stays on the app's origin.
 */
#include "host/navigation.h"

#include "platform/url_opener.h"

namespace journaling_app::host {

Navigation decide_navigation(std::string_view uri, bool new_window, std::string_view target) {
  if (new_window)
    return target == "_blank" && platform::is_openable_url(uri) ? Navigation::OpenExternally
                                                                : Navigation::Block;
  if (uri.starts_with(kAppOrigin)) {
    const std::string_view rest = uri.substr(kAppOrigin.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
      return Navigation::Allow;
  }
  return Navigation::Block;
}

}  // namespace journaling_app::host
