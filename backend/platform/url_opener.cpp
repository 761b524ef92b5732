/*
 * Accepts an address by its literal, case-sensitive prefix and the first characters after it.
 */
#include "platform/url_opener.h"

#include <cctype>

namespace journaling_app::platform {

bool is_openable_url(std::string_view url) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (!url.starts_with(prefix)) continue;
    const std::string_view rest = url.substr(prefix.size());
    const unsigned char first = rest.empty() ? 0 : static_cast<unsigned char>(rest.front());
    // "tel:5" leaves one character and fails, "tel:55" passes; the unsigned char keeps isalnum
    // defined for bytes above 127.
    return rest.size() >= 2 && (std::isalnum(first) || first == '_');
  }
  return false;
}

}  // namespace journaling_app::platform
