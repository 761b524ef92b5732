#pragma once

#include <optional>
#include <string>

// Merging two versions of the same day first written on two devices, so no text of either is
// lost and both devices settle on one row.
namespace journaling_app::sync {

// What the merge combines of a day's entry.
struct DayContent {
  std::optional<std::string> gratitudes;
  std::optional<std::string> memory;
  std::optional<std::string> accomplishments;
  std::optional<std::string> journal;

  bool operator==(const DayContent&) const = default;
};

// Free text: equal, or one blank (absent or white space only) → the other; one containing the
// other → the longer; else the newer, a rule, and the older.
std::optional<std::string> merge_text(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older);

// A list stored as JSON text: the union, newer items first. When either side is not a list of
// strings, the newer text (the older one when the newer is absent).
std::optional<std::string> merge_list(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older);

DayContent merge_day(const DayContent& newer, const DayContent& older);

}  // namespace journaling_app::sync
