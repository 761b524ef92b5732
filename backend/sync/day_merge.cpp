/*
 * Combines two versions of a day field by field, with the newer side's words first, so the order
 * of the arguments matters. Lists are merged item by item and free text segment by segment; a
 * list's first item can itself be merged as free text. When the older side adds nothing, the newer
 * stored text comes back unchanged, which lets a caller compare the result with its input to see
 * whether anything changed.
 */
#include "sync/day_merge.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "db/entries.h"
#include "util/json.h"

namespace journaling_app::sync {

namespace {

constexpr std::string_view kRule = "\n\n---\n\n";

// Empty text is blank too, as all_of holds for an empty range.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

bool blank(const std::optional<std::string>& text) {
  return !text || blank(std::string_view(*text));
}

// Gives at least one segment, even for empty text. The views point into the caller's text, which
// must outlive them.
std::vector<std::string_view> segments(std::string_view text) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = text.find(kRule);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + kRule.size());
  }
}

// An empty array is a valid empty list, but one item that isn't a string rejects the whole list,
// so no item is dropped unnoticed.
std::optional<std::vector<std::string>> string_list(const std::string& text) {
  auto value = util::parse(text);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> items;
  for (const auto& item : *value) {
    if (!item.is_string()) return std::nullopt;
    items.push_back(item.get<std::string>());
  }
  return items;
}

}  // namespace

std::optional<std::string> merge_text(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older) {
  if (blank(older)) return newer;
  if (blank(newer)) return older;
  std::vector<std::string_view> kept = segments(*newer);
  const std::size_t own = kept.size();
  for (const auto segment : segments(*older)) {
    if (blank(segment)) continue;
    // Containment counts one way: an older "walk" is dropped beside a newer "long walk", while an
    // older "long walk" is added after "walk". Since kept grows, repeats within the older text are
    // dropped too.
    const bool known = std::any_of(kept.begin(), kept.end(), [&](std::string_view k) {
      return k.find(segment) != std::string_view::npos;
    });
    if (!known) kept.push_back(segment);
  }
  // Nothing new from the older side: the newer text exactly as it was written.
  if (kept.size() == own) return newer;
  std::string merged = *newer;
  // Newer "A" with older segments "B" and "A" gives "A", the rule, "B".
  for (std::size_t i = own; i < kept.size(); ++i) merged.append(kRule).append(kept[i]);
  return merged;
}

std::optional<std::string> merge_list(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older, bool join_first) {
  if (!newer) return older;
  if (!older) return newer;
  auto newer_items = string_list(*newer);
  auto older_items = string_list(*older);
  if (!newer_items || !older_items) return newer;
  std::vector<std::string> merged = *newer_items;
  auto rest = older_items->begin();
  // With join_first, newer ["a","b"] and older ["c","b","d"] give "a", the rule and "c" as first
  // item, then "b" and "d". Merging the older list in again finds "c" inside that first item and
  // adds nothing.
  if (join_first && !merged.empty() && rest != older_items->end() &&
      std::find(merged.begin(), merged.end(), *rest) == merged.end()) {
    merged.front() = *merge_text(merged.front(), *rest);
    ++rest;
  }
  for (; rest != older_items->end(); ++rest)
    if (std::find(merged.begin(), merged.end(), *rest) == merged.end()) merged.push_back(*rest);
  // Nothing new from the older side: keep the newer text as it was written.
  if (merged == *newer_items) return newer;
  return db::list_text(merged);
}

DayContent merge_day(const DayContent& newer, const DayContent& older) {
  return DayContent{merge_list(newer.gratitudes, older.gratitudes, /*join_first=*/true),
                    merge_text(newer.memory, older.memory),
                    merge_list(newer.accomplishments, older.accomplishments, /*join_first=*/false),
                    merge_text(newer.journal, older.journal)};
}

}  // namespace journaling_app::sync
