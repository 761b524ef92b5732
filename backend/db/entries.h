#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/todos.h"
#include "util/json.h"
#include "util/result.h"

namespace journaling_app::db {

// One day's entry. The two lists are stored and answered as the text of a JSON array of strings;
// the front end parses them.
struct DailyEntry {
  std::string id;
  std::string userId;
  std::string date;
  std::optional<std::string> gratitudes;
  std::optional<std::string> memory;
  std::optional<std::string> accomplishments;
  std::optional<std::string> journal;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
};

// A day's live entry (or none) with the day's live todos; `progress` is always empty.
struct EntryWithProgress {
  std::optional<DailyEntry> entry;
  std::vector<util::Json> progress;
  std::vector<Todo> todos;
};

// Keys sorted; absent values as null.
void append_json_value(std::string& out, const DailyEntry& entry);
void append_json_value(std::string& out, const EntryWithProgress& day);

// The entry columns in table order, the form every entry read selects and entry_from_row maps.
inline constexpr std::string_view kEntrySelect =
    "SELECT id, userId, date, gratitudes, memory, accomplishments, journal, createdAt, updatedAt, "
    "deletedAt FROM daily_entries ";

Result<DailyEntry> entry_from_row(const Statement& stmt);

// The user's row of the day (with a deletion mark too unless `live_only`), or none.
Result<std::optional<DailyEntry>> find_day_entry(Connection& conn, std::string_view user,
                                                 std::string_view date, bool live_only);
// The same read for a caller that runs it many times: the statement's text, and the read on a
// statement prepared from it, which is left ready for the next day.
std::string day_entry_select(bool live_only);
Result<std::optional<DailyEntry>> read_day_entry(Statement& stmt, std::string_view user,
                                                 std::string_view date);
// Removes the row itself, mark and all.
Result<void> delete_entry_row(Connection& conn, const std::string& id);

// A list as stored: compact JSON text, characters as themselves but for the JSON escapes.
std::string list_text(const std::vector<std::string>& items);

// Updates the day's row or inserts it, and answers the row as stored. An absent list keeps the
// stored one; an absent memory or journal writes NULL. A row that carries a deletion mark gives
// way to a new one (new id, no mark). The stamp is later than the stored row's (util::save_stamp).
Result<DailyEntry> upsert_daily_entry(
    const std::string& path, const std::string& date,
    const std::optional<std::vector<std::string>>& gratitudes,
    const std::optional<std::string>& memory,
    const std::optional<std::vector<std::string>>& accomplishments,
    const std::optional<std::string>& journal);

Result<EntryWithProgress> get_entry_by_date(const std::string& path, const std::string& date);

}  // namespace journaling_app::db
