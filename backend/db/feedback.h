#pragma once

#include <optional>
#include <string>

#include "util/result.h"

namespace journaling_app::db {

// When the user first used the program and whether feedback was asked for and given, kept as three
// rows of the settings table.
struct FeedbackState {
  std::optional<std::string> firstUseDate;
  bool hasPrompted = false;
  bool hasResponded = false;
};

// Always all three keys, sorted; `firstUseDate` null when never set.
void append_json_value(std::string& out, const FeedbackState& state);

// Missing rows read as null / false; a flag is true only when stored as exactly "true".
Result<FeedbackState> get_feedback_state(const std::string& path);

// Writes the given values one by one (no transaction); values not given keep their rows.
Result<void> set_feedback_state(const std::string& path,
                                const std::optional<std::string>& first_use_date,
                                std::optional<bool> has_prompted,
                                std::optional<bool> has_responded);

}  // namespace journaling_app::db
