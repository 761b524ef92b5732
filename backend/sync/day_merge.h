#pragma once

#include <optional>
#include <string>

// Merging two versions of the same day first written on two devices, so no text of either is
// lost and both devices settle on one row. Merging the result with either version again gives the
// result back, so the devices stop once they hold it.
namespace journaling_app::sync {

// What the merge combines of a day's entry.
struct DayContent {
  std::optional<std::string> gratitudes;
  std::optional<std::string> memory;
  std::optional<std::string> accomplishments;
  std::optional<std::string> journal;

  bool operator==(const DayContent&) const = default;
};

// Free text, as segments split at the rule "\n\n---\n\n": the newer text as it is, then each
// segment of the older one that is not blank and not equal to or contained in one kept before,
// joined by the rule. A blank side (absent or white space only) gives the other side.
std::optional<std::string> merge_text(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older);

// A list stored as JSON text: the newer items, then the older ones it lacks. With `join_first`,
// the older first item, unless the newer list holds it already, joins the newer first item as
// texts join (the editors show and save only the first gratitude). When either side is not a
// list of strings, the newer text (the older one when the newer is absent).
std::optional<std::string> merge_list(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older, bool join_first);

DayContent merge_day(const DayContent& newer, const DayContent& older);

}  // namespace journaling_app::sync
