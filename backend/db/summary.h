#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/entries.h"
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

void append_json_value(std::string& out, const MonthSummaryItem& item);

// Days of the month with a live entry, ascending. The month is bounded as text from "-01" to "-31",
// so every day of any month (and stored oddities like the 30th of February) falls inside.
Result<std::vector<MonthSummaryItem>> get_month_summary(const std::string& path,
                                                        const std::string& month);

// Receives the days of a search or range read one at a time; the record is reused for the next day.
using EntryVisitor = std::function<void(const EntryWithProgress&)>;

// The search and range reads day by day, for writing an answer without holding the whole journal.
// A failure can come after some days were visited.
Result<void> visit_entries_for_search(const std::string& path, const EntryVisitor& visit);
Result<void> visit_entries_by_date_range(const std::string& path, const std::string& from,
                                         const std::string& to, const EntryVisitor& visit);

// Every live entry with its day's live todos, newest day first.
Result<std::vector<EntryWithProgress>> get_all_entries_for_search(const std::string& path);

// The same for the days from `from` to `to`, both included, compared as text.
Result<std::vector<EntryWithProgress>> get_entries_by_date_range(const std::string& path,
                                                                 const std::string& from,
                                                                 const std::string& to);

}  // namespace journaling_app::db
