#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "util/json.h"

// The sync engine's warning lines on standard error: what it passed over or repaired and why.
namespace journaling_app::sync {

inline void warn(const std::string& line) {
  std::fprintf(stderr, "Warning: %s\n", line.c_str());
}

// Text from another device or from the journal, fit for one warning line: quoted, escaped, cut.
inline std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 80;
  std::string out = util::dump(util::Json(std::string(text.substr(0, kShown))));
  if (text.size() > kShown) out += "...";
  return out;
}

}  // namespace journaling_app::sync
