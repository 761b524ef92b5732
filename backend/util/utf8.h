#pragma once

#include <string>
#include <string_view>

namespace journaling_app::util {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace journaling_app::util
