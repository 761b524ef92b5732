#include "sync/day_merge.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "db/entries.h"
#include "util/json.h"

namespace journaling_app::sync {

namespace {

constexpr std::string_view kRule = "\n\n---\n\n";

bool blank(const std::optional<std::string>& text) {
  return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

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
  if (blank(newer)) return blank(older) ? newer : older;
  if (blank(older) || *newer == *older) return newer;
  if (newer->find(*older) != std::string::npos) return newer;
  if (older->find(*newer) != std::string::npos) return older;
  return *newer + std::string(kRule) + *older;
}

std::optional<std::string> merge_list(const std::optional<std::string>& newer,
                                      const std::optional<std::string>& older) {
  if (!newer) return older;
  if (!older) return newer;
  auto newer_items = string_list(*newer);
  auto older_items = string_list(*older);
  if (!newer_items || !older_items) return newer;
  std::vector<std::string> merged = *newer_items;
  std::set<std::string_view> seen(newer_items->begin(), newer_items->end());
  for (const auto& item : *older_items)
    if (seen.insert(item).second) merged.push_back(item);
  // Nothing new from the older side: keep the newer text as it was written.
  if (merged.size() == newer_items->size()) return newer;
  return db::list_text(merged);
}

DayContent merge_day(const DayContent& newer, const DayContent& older) {
  return DayContent{merge_list(newer.gratitudes, older.gratitudes),
                    merge_text(newer.memory, older.memory),
                    merge_list(newer.accomplishments, older.accomplishments),
                    merge_text(newer.journal, older.journal)};
}

}  // namespace journaling_app::sync
