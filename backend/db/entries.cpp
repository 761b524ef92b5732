/*
 * Stores and reads a day's entry in daily_entries. A save goes through a lookup, a stamp, an
 * update or insert and a read-back, all in one Immediate transaction. A deletion mark in deletedAt
 * hides a row from live reads but not from a save, which replaces such a row. The helpers that
 * take a Connection or a Statement begin no transaction themselves and run within whatever their
 * caller has open.
 */
#include "db/entries.h"

#include "db/json_text.h"
#include "db/rows.h"
#include "util/time.h"
#include "util/uuid.h"

namespace journaling_app::db {

namespace {

Result<DailyEntry> read_entry_by_id(Connection& conn, const std::string& id) {
  auto stmt = prepare_bound(conn, std::string(kEntrySelect) + "WHERE id = ?", id);
  if (!stmt) return std::unexpected(stmt.error());
  return single_row(*stmt, entry_from_row);
}

// No list becomes NULL, while an empty list becomes the text [], so the two stay apart in the
// table.
std::optional<std::string> optional_list_text(
    const std::optional<std::vector<std::string>>& items) {
  if (!items) return std::nullopt;
  return list_text(*items);
}

// An absent list falls back on the found row's text, which is JSON already and so skips list_text,
// while memory and journal are written as given. With gratitudes ["a"] and journal "j" stored, a
// save of memory "m" alone leaves ["a"], "m" and a NULL journal. createdAt is left as it was.
Result<std::string> update_day(Connection& conn, const DailyEntry& found, const std::string& stamp,
                               const std::optional<std::vector<std::string>>& gratitudes,
                               const std::optional<std::string>& memory,
                               const std::optional<std::vector<std::string>>& accomplishments,
                               const std::optional<std::string>& journal) {
  auto stmt = prepare_bound(
      conn,
      "UPDATE daily_entries SET gratitudes = ?, memory = ?, accomplishments = ?, journal = ?, "
      "updatedAt = ? WHERE id = ?",
      gratitudes ? list_text(*gratitudes) : found.gratitudes, memory,
      accomplishments ? list_text(*accomplishments) : found.accomplishments, journal, stamp,
      found.id);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  return found.id;
}

// A new row has no stored lists to fall back on, so absent ones are NULL. One stamp serves as both
// createdAt and updatedAt.
Result<std::string> insert_day(Connection& conn, const std::string& date, const std::string& stamp,
                               const std::optional<std::vector<std::string>>& gratitudes,
                               const std::optional<std::string>& memory,
                               const std::optional<std::vector<std::string>>& accomplishments,
                               const std::optional<std::string>& journal) {
  std::string id = util::new_uuid();
  auto stmt = prepare_bound(conn,
                            "INSERT INTO daily_entries (id, userId, date, gratitudes, memory, "
                            "accomplishments, journal, createdAt, updatedAt) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            id, LOCAL_USER_ID, date, optional_list_text(gratitudes), memory,
                            optional_list_text(accomplishments), journal, stamp, stamp);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  return id;
}

}  // namespace

// Parameter 1 is the user and 2 the date, the positions read_day_entry binds.
std::string day_entry_select(bool live_only) {
  return std::string(kEntrySelect) + "WHERE userId = ? AND date = ?" +
         (live_only ? " AND deletedAt IS NULL" : "");
}

Result<std::optional<DailyEntry>> read_day_entry(Statement& stmt, std::string_view user,
                                                 std::string_view date) {
  // A lambda, so that each early return still reaches the reset below: SQLite refuses to bind to a
  // statement that was stepped and not reset, and the next day's read would fail. The columns are
  // read before the reset ends the row. The reset's own result is dropped, since it would repeat a
  // step error that `found` already holds.
  auto read = [&]() -> Result<std::optional<DailyEntry>> {
    if (auto r = stmt.bind(1, user); !r) return std::unexpected(r.error());
    if (auto r = stmt.bind(2, date); !r) return std::unexpected(r.error());
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<DailyEntry>();
    auto entry = entry_from_row(stmt);
    if (!entry) return std::unexpected(entry.error());
    return std::optional<DailyEntry>(std::move(*entry));
  };
  auto found = read();
  (void)stmt.reset();
  return found;
}

Result<std::optional<DailyEntry>> find_day_entry(Connection& conn, std::string_view user,
                                                 std::string_view date, bool live_only) {
  auto stmt = conn.prepare(day_entry_select(live_only));
  if (!stmt) return std::unexpected(stmt.error());
  return read_day_entry(*stmt, user, date);
}

// A real DELETE, not a mark; an id that matches no row is still a success.
Result<void> delete_entry_row(Connection& conn, const std::string& id) {
  auto stmt = prepare_bound(conn, "DELETE FROM daily_entries WHERE id = ?", id);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->run();
}

void append_json_value(std::string& out, const DailyEntry& entry) {
  JsonObject(out)
      .member("accomplishments", entry.accomplishments)
      .member("createdAt", entry.createdAt)
      .member("date", entry.date)
      .member("deletedAt", entry.deletedAt)
      .member("gratitudes", entry.gratitudes)
      .member("id", entry.id)
      .member("journal", entry.journal)
      .member("memory", entry.memory)
      .member("updatedAt", entry.updatedAt)
      .member("userId", entry.userId);
}

void append_json_value(std::string& out, const EntryWithProgress& day) {
  JsonObject(out)
      .member("entry", day.entry)
      .member("progress", day.progress)
      .member("todos", day.todos);
}

// The fields stand in kEntrySelect's column order. They are all texts, so a swapped pair such as
// memory and journal would compile and fill the wrong fields without an error.
Result<DailyEntry> entry_from_row(const Statement& stmt) {
  DailyEntry entry;
  if (auto r = read_columns(stmt, entry.id, entry.userId, entry.date, entry.gratitudes,
                            entry.memory, entry.accomplishments, entry.journal, entry.createdAt,
                            entry.updatedAt, entry.deletedAt);
      !r)
    return std::unexpected(r.error());
  return entry;
}

std::string list_text(const std::vector<std::string>& items) {
  return util::dump(util::Json(items));
}

Result<DailyEntry> upsert_daily_entry(
    const std::string& path, const std::string& date,
    const std::optional<std::vector<std::string>>& gratitudes,
    const std::optional<std::string>& memory,
    const std::optional<std::vector<std::string>>& accomplishments,
    const std::optional<std::string>& journal) {
  // Declared before the transaction and so destroyed after it, which the rollback in ~Transaction
  // needs.
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());

  // The lookup, the write and the read-back are one transaction: a failure anywhere stores nothing,
  // and two saves of the same new day are ordered instead of both inserting.
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  // Marked rows are looked up too: their updatedAt has to count in the stamp, and the save must
  // find them to replace them.
  auto found = find_day_entry(*conn, LOCAL_USER_ID, date, /*live_only=*/false);
  if (!found) return std::unexpected(found.error());
  // Later than the stored version even where another device's clock ran a little ahead, so the
  // save wins wherever the two meet.
  const std::string stamp = util::save_stamp(
      *found ? std::optional<std::string_view>((*found)->updatedAt) : std::nullopt);
  // A day another device deleted is written again: text saved into a hidden row would show
  // nowhere. The marked row gives way to a new one, which then wins on the other devices too.
  if (*found && (*found)->deletedAt) {
    if (auto r = delete_entry_row(*conn, (*found)->id); !r) return std::unexpected(r.error());
    // Empties the optional inside the Result, not the Result itself, which sends the next step to
    // insert_day. The stamp was taken from the marked row beforehand, so the new row is still
    // later than it.
    found->reset();
  }
  auto id = *found ? update_day(*conn, **found, stamp, gratitudes, memory, accomplishments, journal)
                   : insert_day(*conn, date, stamp, gratitudes, memory, accomplishments, journal);
  if (!id) return std::unexpected(id.error());
  // The read-back is commit_with's argument and so runs before the COMMIT, seeing the row this
  // connection just wrote; if it fails, the write is rolled back too.
  return transaction->commit_with(read_entry_by_id(*conn, *id));
}

Result<EntryWithProgress> get_entry_by_date(const std::string& path, const std::string& date) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  auto entry = find_day_entry(*conn, LOCAL_USER_ID, date, /*live_only=*/true);
  if (!entry) return std::unexpected(entry.error());
  auto todos = read_todos_by_date(*conn, date);
  if (!todos) return std::unexpected(todos.error());
  return EntryWithProgress{std::move(*entry), {}, std::move(*todos)};
}

}  // namespace journaling_app::db
