#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace journaling_app::platform {

// Opens an address with the user's default application. Success means the opener was started, not
// that anything was opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual Result<void> open(const std::string& url) = 0;
};

// Addresses the program hands to the opener: "http://", "https://", "mailto:" or "tel:", then at
// least one letter, digit or underscore and at least one more character.
bool is_openable_url(std::string_view url);

}  // namespace journaling_app::platform
