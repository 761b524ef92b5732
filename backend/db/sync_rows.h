#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/entries.h"
#include "db/todos.h"
#include "util/result.h"

// What the sync engine reads and writes of the journal: the rows changed since a time, other
// devices' versions of them, a day merged from two devices, and the sync bookkeeping (sync_meta,
// sync_applied_records). Database failures carry the library's message.
namespace journaling_app::db {

// The tables whose rows travel between devices.
enum class SyncedTable { Entries, Todos };
std::string_view table_name(SyncedTable table);

// The columns two versions of one row are ordered by when their stamps are equal, in this fixed
// order: every device orders them the same way, so a tie settles alike everywhere.
inline constexpr std::array<std::string_view, 6> kEntryContent = {
    "userId", "date", "gratitudes", "memory", "accomplishments", "journal"};
inline constexpr std::array<std::string_view, 4> kTodoContent = {"userId", "date", "title",
                                                                 "completed"};

// Gathering

// Every row of the table (deleted ones included) whose updatedAt or deletedAt sorts after
// `since`; every row without it.
Result<std::vector<DailyEntry>> read_changed_entries(Connection& conn,
                                                     const std::optional<std::string>& since);
Result<std::vector<Todo>> read_changed_todos(Connection& conn,
                                             const std::optional<std::string>& since);

struct RowStamps {
  std::string id;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
};
// The stamps of the rows read_changed_* would gather after `since`.
Result<std::vector<RowStamps>> read_changed_stamps(Connection& conn, SyncedTable table,
                                                   std::string_view since);

// Gives the row's `column` ("updatedAt" or "deletedAt") the stamp `stamp`, unless a writer changed
// it from `value` meanwhile.
Result<void> restamp_row(Connection& conn, SyncedTable table, const std::string& id,
                         std::string_view column, const std::string& value,
                         const std::string& stamp);

// Applying

// One version of a row as another device sent it; a value it lacks is written as NULL.
struct EntryVersion {
  std::optional<std::string_view> id, userId, date, gratitudes, memory, accomplishments, journal,
      createdAt;
  std::string_view updatedAt;
};
struct TodoVersion {
  std::optional<std::string_view> id, userId, date, title;
  std::optional<std::int64_t> completed;
  std::optional<std::string_view> createdAt;
  std::string_view updatedAt;
};

// Writes other devices' versions of rows on an open transaction, each statement prepared once.
class SyncWriter {
 public:
  static Result<SyncWriter> prepare(Connection& conn);

  // Inserts the row, or for an id already here takes the incoming values only when its updatedAt
  // is later, or equal with greater content (kEntryContent / kTodoContent, column by column, NULL
  // lowest, as SQLite compares values); createdAt keeps the earlier stamp, and the version never
  // carries a deletion mark, so none is cleared.
  Result<void> upsert(const EntryVersion& entry);
  Result<void> upsert(const TodoVersion& todo);
  // Gives the row the deletion mark unless it holds a later one.
  Result<void> mark_deleted(SyncedTable table, std::string_view id, std::string_view mark);

  // Whether an entry with the id is stored (deleted or not); none for a missing id.
  Result<bool> entry_stored(std::optional<std::string_view> id);
  // The user's row of the day, deletion mark or not, as find_day_entry reads it.
  Result<std::optional<DailyEntry>> day_entry(std::string_view user, std::string_view date);

 private:
  struct Statements {
    Statement entry_upsert, todo_upsert, entry_mark, todo_mark, entry_known, day_entry;
  };
  explicit SyncWriter(Statements statements) : s_(std::move(statements)) {}

  Statements s_;
};

// The day merged from two devices takes the place of the row `held_id`: `merged`'s id, four texts,
// createdAt and updatedAt; the row's user, date and deletion mark stay.
Result<void> rewrite_entry(Connection& conn, const std::string& held_id, const DailyEntry& merged);

// Bookkeeping

// When this device last exported (or another device's batch was made), by device id.
Result<std::optional<std::string>> get_last_sync_time(const std::string& path,
                                                      const std::string& device_id);
Result<void> update_last_sync_time(const std::string& path, const std::string& device_id,
                                   const std::string& timestamp);
Result<void> update_last_sync_time(Connection& conn, const std::string& device_id,
                                   const std::string& timestamp);

// Removes every sync_meta row and the applied-record set: on a connection of its own, or on the
// given one.
Result<void> clear_sync_metadata(const std::string& path);
Result<void> clear_sync_metadata(Connection& conn);

// A sync record this device opened and applied: its name and a tag that changes with its content.
struct AppliedRecord {
  std::string name;
  std::string changeTag;

  auto operator<=>(const AppliedRecord&) const = default;
};

// Every record of the set, by name.
Result<std::vector<AppliedRecord>> load_applied_records(const std::string& path);
// Adds the records in one transaction, replacing the tag of a name already there.
Result<void> add_applied_records(const std::string& path, std::span<const AppliedRecord> records);

}  // namespace journaling_app::db
