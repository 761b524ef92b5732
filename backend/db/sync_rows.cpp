#include "db/sync_rows.h"

#include "db/rows.h"

namespace journaling_app::db {

namespace {

// Both comparisons are strict, so a row stamped exactly `since` is left out. A NULL deletedAt
// makes the second test NULL, which selects nothing by itself, so a live row is chosen by
// updatedAt alone. The two tests share ?1, hence one bind serves both.
constexpr std::string_view kSinceFilter = "WHERE updatedAt > ?1 OR deletedAt > ?1";

// SQL: the incoming row's content (`excluded`) is greater than the stored one's, column by
// column, NULL lowest: as SQLite compares values, and as the sync engine orders versions.
std::string content_greater(const std::string& t, std::span<const std::string_view> columns) {
  // Reached when all columns were equal: 0 is false, so identical content does not count as
  // greater.
  if (columns.empty()) return "0";
  const std::string c(columns.front());
  const std::string in = "excluded." + c, here = t + "." + c;
  // IS holds for two NULLs where = would give NULL, so the comparison can move on to the next
  // column. The text is a bare OR of two groups, so whoever embeds it adds the outer parentheses.
  // With equal userId and date, stored title 'a' and incoming 'b', the first two columns pass on
  // through IS and 'b' > 'a' decides for the incoming row.
  return "(" + in + " IS NOT NULL AND (" + here + " IS NULL OR " + in + " > " + here + ")) OR (" +
         in + " IS " + here + " AND (" + content_greater(t, columns.subspan(1)) + "))";
}

// The upsert of SyncWriter::upsert: entries and todos differ only in their data columns.
std::string upsert_statement(std::string_view table, std::span<const std::string_view> content) {
  const std::string t(table);
  std::string columns = "id";
  std::string values = "?";
  std::string assignments;
  for (const auto column : content) {
    const std::string c(column);
    columns += ", " + c;
    values += ", ?";
    assignments += c + " = excluded." + c + ",\n";
  }
  // If the final WHERE is false the conflict is a no-op and the stored row stays entirely as it
  // is. Equal stamps are decided by content: a device holding 'a' accepts an incoming 'b', while
  // the one holding 'b' refuses 'a', so both end with 'b'. An incoming NULL deletedAt leaves a
  // stored mark in place.
  return "INSERT INTO " + t + " (" + columns + ", createdAt, updatedAt, deletedAt)\n" + "VALUES (" +
         values + ", ?, ?, ?)\n" + "ON CONFLICT(id) DO UPDATE SET\n" + assignments +
         "createdAt = MIN(createdAt, excluded.createdAt),\n" +
         "updatedAt = CASE WHEN excluded.updatedAt > " + t + ".updatedAt THEN excluded.updatedAt " +
         "ELSE " + t + ".updatedAt END,\n" + "deletedAt = CASE\n" + "WHEN " + t +
         ".deletedAt IS NULL THEN excluded.deletedAt\n" + "WHEN excluded.deletedAt IS NULL THEN " +
         t + ".deletedAt\n" + "ELSE MAX(" + t + ".deletedAt, excluded.deletedAt)\n" + "END\n" +
         "WHERE excluded.updatedAt > " + t + ".updatedAt OR " + t + ".updatedAt IS NULL\n" +
         "OR (excluded.updatedAt = " + t + ".updatedAt AND (" + content_greater(t, content) + "))";
}

// The new mark is bound twice, as the value and as the limit. An equal or earlier mark, or an
// unknown id, matches no row, so applying the same mark again changes nothing. updatedAt is not
// touched.
std::string mark_statement(std::string_view table) {
  return "UPDATE " + std::string(table) +
         " SET deletedAt = ? WHERE id = ? AND (deletedAt IS NULL OR deletedAt < ?)";
}

constexpr std::string_view kRecordDevice =
    "INSERT OR REPLACE INTO sync_meta (deviceId, lastSyncedAt) VALUES (?, ?)";

Result<void> bind_value(Statement& stmt, int index, std::string_view value) {
  return stmt.bind(index, value);
}
// An empty optional is bound as NULL explicitly, because SQLite keeps a parameter's earlier value
// across a reset and the previous row's value could otherwise carry over.
template <typename T>
Result<void> bind_value(Statement& stmt, int index, const std::optional<T>& value) {
  return value ? stmt.bind(index, *value) : stmt.bind_null(index);
}

// Binds the values to parameters 1, 2, 3, ..., runs the statement and readies it for the next
// row.
template <typename... Values>
Result<void> run_with(Statement& stmt, const Values&... values) {
  Result<void> result = ok();
  // The && fold binds from left to right and stops at the first failure, so `index` always matches
  // the argument's position and `result` holds that first error.
  int index = 1;
  (void)((result = bind_value(stmt, index++, values), result.has_value()) && ...);
  // A failed bind skips the run, but the reset follows either way so the statement can take
  // another row. The reset's own result is dropped to leave the first error in `result`.
  if (result) result = stmt.run();
  (void)stmt.reset();
  return result;
}

template <typename Row>
Result<std::vector<Row>> read_changed(Connection& conn, std::string_view select,
                                      const std::optional<std::string>& since,
                                      Result<Row> (*from_row)(const Statement&)) {
  auto stmt =
      conn.prepare(since ? std::string(select) + std::string(kSinceFilter) : std::string(select));
  if (!stmt) return std::unexpected(stmt.error());
  if (since)
    if (auto r = stmt->bind(1, *since); !r) return std::unexpected(r.error());
  return collect_rows(*stmt, from_row);
}

}  // namespace

// Returns fixed literals, which is what allows the callers to paste the name into SQL text.
std::string_view table_name(SyncedTable table) {
  return table == SyncedTable::Entries ? "daily_entries" : "todos";
}

Result<std::vector<DailyEntry>> read_changed_entries(Connection& conn,
                                                     const std::optional<std::string>& since) {
  return read_changed<DailyEntry>(conn, kEntrySelect, since, entry_from_row);
}

Result<std::vector<Todo>> read_changed_todos(Connection& conn,
                                             const std::optional<std::string>& since) {
  return read_changed<Todo>(conn, kTodoSelect, since, todo_from_row);
}

Result<std::vector<RowStamps>> read_changed_stamps(Connection& conn, SyncedTable table,
                                                   std::string_view since) {
  auto stmt = prepare_bound(conn,
                            "SELECT id, updatedAt, deletedAt FROM " +
                                std::string(table_name(table)) + " " + std::string(kSinceFilter),
                            since);
  if (!stmt) return std::unexpected(stmt.error());
  // The unary plus turns the lambda into a plain function pointer, the same kind of mapper
  // read_changed hands to collect_rows. Column numbers follow the SELECT list above.
  return collect_rows(
      *stmt, +[](const Statement& row) -> Result<RowStamps> {
        return RowStamps{row.column_text(0), row.column_text(1), row.column_optional_text(2)};
      });
}

// A compare-and-set: with the old value in the WHERE, a row whose stamp has moved on matches
// nothing and keeps its newer stamp. `column` becomes part of the SQL, since a name cannot be
// bound, so it must be a fixed column name and not data.
Result<void> restamp_row(Connection& conn, SyncedTable table, const std::string& id,
                         std::string_view column, const std::string& value,
                         const std::string& stamp) {
  const std::string t(table_name(table)), c(column);
  auto fix = prepare_bound(
      conn, "UPDATE " + t + " SET " + c + " = ? WHERE id = ? AND " + c + " = ?", stamp, id, value);
  if (!fix) return std::unexpected(fix.error());
  return fix->run();
}

Result<SyncWriter> SyncWriter::prepare(Connection& conn) {
  Statements s;
  // Pairs each slot of `s` with its SQL, so one loop can prepare them all. The statements belong
  // to `conn`, which therefore has to outlive the writer.
  const std::pair<Statement*, std::string> texts[] = {
      {&s.entry_upsert, upsert_statement(table_name(SyncedTable::Entries), kEntryContent)},
      {&s.todo_upsert, upsert_statement(table_name(SyncedTable::Todos), kTodoContent)},
      {&s.entry_mark, mark_statement(table_name(SyncedTable::Entries))},
      {&s.todo_mark, mark_statement(table_name(SyncedTable::Todos))},
      {&s.entry_known, "SELECT 1 FROM daily_entries WHERE id = ?"},
      {&s.day_entry, day_entry_select(/*live_only=*/false)},
  };
  // The first failure returns at once, so a SyncWriter exists only with all its statements ready.
  for (const auto& [stmt, text] : texts) {
    auto prepared = conn.prepare(text);
    if (!prepared) return std::unexpected(prepared.error());
    *stmt = std::move(*prepared);
  }
  return SyncWriter(std::move(s));
}

// The argument order repeats the column order of upsert_statement: id, kEntryContent, createdAt,
// updatedAt, deletedAt. A column added to kEntryContent needs its value added here at the same
// place, or the later values shift into the wrong columns.
Result<void> SyncWriter::upsert(const EntryVersion& e) {
  static constexpr std::optional<std::string_view> kNoMark{};
  return run_with(s_.entry_upsert, e.id, e.userId, e.date, e.gratitudes, e.memory,
                  e.accomplishments, e.journal, e.createdAt, e.updatedAt, kNoMark);
}

// Follows kTodoContent in the same way, with `completed` bound as an integer or NULL.
Result<void> SyncWriter::upsert(const TodoVersion& t) {
  static constexpr std::optional<std::string_view> kNoMark{};
  return run_with(s_.todo_upsert, t.id, t.userId, t.date, t.title, t.completed, t.createdAt,
                  t.updatedAt, kNoMark);
}

Result<void> SyncWriter::mark_deleted(SyncedTable table, std::string_view id,
                                      std::string_view mark) {
  // `mark` appears twice because mark_statement has it on both sides of the id.
  return run_with(table == SyncedTable::Entries ? s_.entry_mark : s_.todo_mark, mark, id, mark);
}

// A missing id is bound as NULL, and `id = NULL` is true for no row, so the answer is false
// without a special case. The step's result is kept before the reset, which ends the read and
// frees the statement for the next lookup.
Result<bool> SyncWriter::entry_stored(std::optional<std::string_view> id) {
  Statement& known = s_.entry_known;
  auto bound = bind_value(known, 1, id);
  if (!bound) return std::unexpected(bound.error());
  Result<bool> found = known.step();
  (void)known.reset();
  return found;
}

Result<std::optional<DailyEntry>> SyncWriter::day_entry(std::string_view user,
                                                        std::string_view date) {
  return read_day_entry(s_.day_entry, user, date);
}

// The row is found by its old id while SET gives it the merged one: held 'b' and merged 'a' turn
// row 'b' into 'a' in place. Ids are unique in this table, so another row already holding the
// merged id must be out of the way first.
Result<void> rewrite_entry(Connection& conn, const std::string& held_id, const DailyEntry& merged) {
  auto rekey = prepare_bound(
      conn,
      "UPDATE daily_entries SET id = ?, gratitudes = ?, memory = ?, accomplishments = ?, "
      "journal = ?, createdAt = ?, updatedAt = ? WHERE id = ?",
      merged.id, merged.gratitudes, merged.memory, merged.accomplishments, merged.journal,
      merged.createdAt, merged.updatedAt, held_id);
  if (!rekey) return std::unexpected(rekey.error());
  return rekey->run();
}

Result<std::optional<std::string>> get_last_sync_time(const std::string& path,
                                                      const std::string& device_id) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  auto stmt =
      prepare_bound(*conn, "SELECT lastSyncedAt FROM sync_meta WHERE deviceId = ?", device_id);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  // No row means nothing was recorded for this device; that is an empty value and not an error.
  if (!*row) return std::optional<std::string>();
  std::string stamp;
  if (auto r = read_column(*stmt, 0, stamp); !r) return std::unexpected(r.error());
  return std::optional<std::string>(std::move(stamp));
}

// Runs on the caller's connection, so the time can be committed together with the rows it vouches
// for.
Result<void> update_last_sync_time(Connection& conn, const std::string& device_id,
                                   const std::string& timestamp) {
  auto stmt = prepare_bound(conn, kRecordDevice, device_id, timestamp);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->run();
}

Result<void> update_last_sync_time(const std::string& path, const std::string& device_id,
                                   const std::string& timestamp) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  return update_last_sync_time(*conn, device_id, timestamp);
}

// Both tables are emptied in one call, so a transaction the caller has open covers the two
// deletions together.
Result<void> clear_sync_metadata(Connection& conn) {
  return conn.exec("DELETE FROM sync_meta; DELETE FROM sync_applied_records");
}

Result<void> clear_sync_metadata(const std::string& path) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  return clear_sync_metadata(*conn);
}

Result<std::vector<AppliedRecord>> load_applied_records(const std::string& path) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("SELECT name, changeTag FROM sync_applied_records ORDER BY name");
  if (!stmt) return std::unexpected(stmt.error());
  return collect_rows(
      *stmt, +[](const Statement& row) -> Result<AppliedRecord> {
        AppliedRecord record;
        if (auto r = read_columns(row, record.name, record.changeTag); !r)
          return std::unexpected(r.error());
        return record;
      });
}

// The connection is local, so a return before the commit leaves none of the records stored. A name
// repeated within `records` ends with its last tag.
Result<void> add_applied_records(const std::string& path, std::span<const AppliedRecord> records) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  auto stmt =
      conn->prepare("INSERT OR REPLACE INTO sync_applied_records (name, changeTag) VALUES (?, ?)");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& record : records) {
    if (auto r = stmt->bind(1, record.name); !r) return r;
    if (auto r = stmt->bind(2, record.changeTag); !r) return r;
    if (auto r = stmt->run(); !r) return r;
    // SQLite refuses new bindings on a statement that has run and not been reset.
    if (auto r = stmt->reset(); !r) return r;
  }
  return transaction->commit();
}

}  // namespace journaling_app::db
