#pragma once

#include <string>
#include <vector>

#include "db/entries.h"
#include "util/json.h"
#include "util/result.h"

namespace journaling_app::db {

// The calendar flags of one day that holds a live entry.
struct MonthSummaryItem {
  std::string date;
  bool hasEntry = true;
  bool hasGratitude = false;
  bool hasMemory = false;
  bool hasAccomplishment = false;
  bool hasGoalProgress = false;
  bool hasTodos = false;
};

void to_json(util::Json& json, const MonthSummaryItem& item);

// Days of the month with a live entry, ascending. The month is bounded as text from "-01" to "-31",
// so every day of any month (and stored oddities like the 30th of February) falls inside.
Result<std::vector<MonthSummaryItem>> get_month_summary(const std::string& path,
                                                        const std::string& month);

// Every live entry with its day's live todos, newest day first.
Result<std::vector<EntryWithProgress>> get_all_entries_for_search(const std::string& path);

// The same for the days from `from` to `to`, both included, compared as text.
Result<std::vector<EntryWithProgress>> get_entries_by_date_range(const std::string& path,
                                                                 const std::string& from,
                                                                 const std::string& to);

}  // namespace journaling_app::db
