// Gathering the journal's changed rows and applying another device's batch.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

#include "db/connection.h"
#include "db/entries.h"
#include "db/rows.h"
#include "db/todos.h"
#include "sync/day_merge.h"
#include "sync/sync_manager.h"
#include "util/time.h"

namespace journaling_app::sync {

namespace {

constexpr std::string_view kSinceFilter = "WHERE updatedAt > ?1 OR deletedAt > ?1";

// Inserts the row, or for an id already here takes the incoming values only when its updatedAt is
// later; createdAt keeps the earlier stamp and a deletion mark is never cleared. Entries and todos
// differ only in their data columns.
std::string upsert_statement(std::string_view table,
                             std::initializer_list<std::string_view> data_columns) {
  const std::string t(table);
  std::string columns = "id, userId, date";
  std::string values = "?, ?, ?";
  std::string assignments = "userId = excluded.userId,\ndate = excluded.date,\n";
  for (const auto column : data_columns) {
    const std::string c(column);
    columns += ", " + c;
    values += ", ?";
    assignments += c + " = excluded." + c + ",\n";
  }
  return "INSERT INTO " + t + " (" + columns + ", createdAt, updatedAt, deletedAt)\n" + "VALUES (" +
         values + ", ?, ?, ?)\n" + "ON CONFLICT(id) DO UPDATE SET\n" + assignments +
         "createdAt = MIN(createdAt, excluded.createdAt),\n" +
         "updatedAt = CASE WHEN excluded.updatedAt > " + t + ".updatedAt THEN excluded.updatedAt " +
         "ELSE " + t + ".updatedAt END,\n" + "deletedAt = CASE\n" + "WHEN " + t +
         ".deletedAt IS NULL THEN excluded.deletedAt\n" + "WHEN excluded.deletedAt IS NULL THEN " +
         t + ".deletedAt\n" + "ELSE MAX(" + t + ".deletedAt, excluded.deletedAt)\n" + "END\n" +
         "WHERE excluded.updatedAt > " + t + ".updatedAt OR " + t + ".updatedAt IS NULL";
}

constexpr std::string_view kEntryMark =
    "UPDATE daily_entries SET deletedAt = ? WHERE id = ? AND (deletedAt IS NULL OR deletedAt < ?)";
constexpr std::string_view kTodoMark =
    "UPDATE todos SET deletedAt = ? WHERE id = ? AND (deletedAt IS NULL OR deletedAt < ?)";

constexpr std::string_view kRecordDevice =
    "INSERT OR REPLACE INTO sync_meta (deviceId, lastSyncedAt) VALUES (?, ?)";

// The stamp of a row merged from two versions of a day: later, byte by byte, than both, so it wins
// on either device. The current time, unless a clock ahead of ours stamped one of them: then just
// past that one.
std::string merged_stamp(std::string_view incoming, std::string_view local) {
  std::string now = util::now_timestamp();
  const std::string_view latest = std::max(incoming, local);
  if (now > latest) return now;
  return util::timestamp_after(latest).value_or(std::move(now));
}

util::Json optional_json(const std::optional<std::string>& text) {
  return text ? util::Json(*text) : util::Json();
}

SyncChange entry_change(db::DailyEntry entry) {
  SyncChange change{std::string(kEntriesTable), entry.id, std::nullopt, std::move(entry.updatedAt),
                    std::move(entry.deletedAt)};
  if (!change.deletedAt)
    change.payload = util::Json{{"accomplishments", optional_json(entry.accomplishments)},
                                {"createdAt", std::move(entry.createdAt)},
                                {"date", std::move(entry.date)},
                                {"gratitudes", optional_json(entry.gratitudes)},
                                {"id", std::move(entry.id)},
                                {"journal", optional_json(entry.journal)},
                                {"memory", optional_json(entry.memory)},
                                {"userId", std::move(entry.userId)}};
  return change;
}

SyncChange todo_change(db::Todo todo) {
  SyncChange change{std::string(kTodosTable), todo.id, std::nullopt, std::move(todo.updatedAt),
                    std::move(todo.deletedAt)};
  if (!change.deletedAt)
    change.payload =
        util::Json{{"completed", todo.completed},    {"createdAt", std::move(todo.createdAt)},
                   {"date", std::move(todo.date)},   {"id", std::move(todo.id)},
                   {"title", std::move(todo.title)}, {"userId", std::move(todo.userId)}};
  return change;
}

// Reads every row of one table (deleted ones included) changed after `since`, or every row.
template <typename Row, typename Map>
Result<void> gather(db::Connection& conn, std::string_view select,
                    const std::optional<std::string>& since, Map to_change,
                    Result<Row> (*from_row)(const db::Statement&),
                    std::vector<SyncChange>& changes) {
  auto stmt =
      conn.prepare(since ? std::string(select) + std::string(kSinceFilter) : std::string(select));
  if (!stmt) return std::unexpected(stmt.error());
  if (since)
    if (auto r = stmt->bind(1, *since); !r) return r;
  auto rows = db::collect_rows(*stmt, from_row);
  if (!rows) return std::unexpected(rows.error());
  for (auto& row : *rows) changes.push_back(to_change(std::move(row)));
  return ok();
}

// A payload value as text when it is a JSON string; anything else is stored as NULL.
std::optional<std::string_view> payload_text(const util::Json& payload, std::string_view key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return std::string_view(it->get_ref<const std::string&>());
}

// A payload value as an integer when it is a JSON integer that fits 64 signed bits.
std::optional<std::int64_t> payload_integer(const util::Json& payload, std::string_view key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return it->get<std::int64_t>();
}

Result<void> bind_value(db::Statement& stmt, int index, std::string_view value) {
  return stmt.bind(index, value);
}
template <typename T>
Result<void> bind_value(db::Statement& stmt, int index, const std::optional<T>& value) {
  return value ? stmt.bind(index, *value) : stmt.bind_null(index);
}

std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Binds the values to parameters 1, 2, 3, ..., runs the statement and readies it for the next
// change.
template <typename... Values>
Result<void> run_with(db::Statement& stmt, const Values&... values) {
  Result<void> result = ok();
  int index = 1;
  (void)((result = bind_value(stmt, index++, values), result.has_value()) && ...);
  if (result) result = stmt.run();
  (void)stmt.reset();
  return result;
}

// Applies the changes of one batch on an open transaction.
class Applier {
  static constexpr std::optional<std::string_view> kNoMark{};

 public:
  static Result<Applier> prepare(db::Connection& conn) {
    auto entry_upsert = conn.prepare(
        upsert_statement(kEntriesTable, {"gratitudes", "memory", "accomplishments", "journal"}));
    if (!entry_upsert) return std::unexpected(entry_upsert.error());
    auto todo_upsert = conn.prepare(upsert_statement(kTodosTable, {"title", "completed"}));
    if (!todo_upsert) return std::unexpected(todo_upsert.error());
    auto entry_mark = conn.prepare(kEntryMark);
    if (!entry_mark) return std::unexpected(entry_mark.error());
    auto todo_mark = conn.prepare(kTodoMark);
    if (!todo_mark) return std::unexpected(todo_mark.error());
    return Applier(conn, std::move(*entry_upsert), std::move(*todo_upsert), std::move(*entry_mark),
                   std::move(*todo_mark));
  }

  // True when the change counts.
  Result<bool> apply(const SyncChange& change) {
    const bool entry = change.table == kEntriesTable;
    if (!entry && change.table != kTodosTable) return false;
    if (change.deletedAt) {
      auto r = mark_deleted(entry ? entry_mark_ : todo_mark_, change);
      if (!r) return std::unexpected(r.error());
      return true;
    }
    if (!change.payload) return true;
    // Every row needs its id; one without cannot be stored, and it should not cost the batch.
    if (!payload_text(*change.payload, "id")) return false;
    auto r = entry ? upsert_entry(change) : upsert_todo(change);
    if (!r) return std::unexpected(r.error());
    return true;
  }

 private:
  Applier(db::Connection& conn, db::Statement entry_upsert, db::Statement todo_upsert,
          db::Statement entry_mark, db::Statement todo_mark)
      : conn_(conn),
        entry_upsert_(std::move(entry_upsert)),
        todo_upsert_(std::move(todo_upsert)),
        entry_mark_(std::move(entry_mark)),
        todo_mark_(std::move(todo_mark)) {}

  static Result<void> mark_deleted(db::Statement& stmt, const SyncChange& change) {
    return run_with(stmt, std::string_view(*change.deletedAt), std::string_view(change.id),
                    std::string_view(*change.deletedAt));
  }

  // The row's id is the payload's; the live path never carries a deletion mark.
  Result<void> upsert_entry(const SyncChange& change) {
    const util::Json& p = *change.payload;
    auto r =
        run_with(entry_upsert_, payload_text(p, "id"), payload_text(p, "userId"),
                 payload_text(p, "date"), payload_text(p, "gratitudes"), payload_text(p, "memory"),
                 payload_text(p, "accomplishments"), payload_text(p, "journal"),
                 payload_text(p, "createdAt"), std::string_view(change.updatedAt), kNoMark);
    if (r) return r;
    // The statement's conflict target is the id alone: the day's own key fails it.
    auto settled = settle_same_day(change);
    if (!settled) return std::unexpected(settled.error());
    return *settled ? ok() : r;
  }

  Result<void> upsert_todo(const SyncChange& change) {
    const util::Json& p = *change.payload;
    return run_with(todo_upsert_, payload_text(p, "id"), payload_text(p, "userId"),
                    payload_text(p, "date"), payload_text(p, "title"),
                    payload_integer(p, "completed"), payload_text(p, "createdAt"),
                    std::string_view(change.updatedAt), kNoMark);
  }

  // Settles a failed entry upsert whose day is held here under another id: the same day first
  // written on two devices. The later of the two (by updatedAt, then id) wins; when the incoming
  // one wins, its content is merged into the local row, which takes the incoming id. The merged row
  // gets a stamp later than both unless it equals the incoming one, so it travels back and both
  // devices converge. False when the failure was something else, which then fails the batch as it
  // is.
  Result<bool> settle_same_day(const SyncChange& change) {
    const util::Json& p = *change.payload;
    const auto id = payload_text(p, "id");
    const auto user = payload_text(p, "userId");
    const auto date = payload_text(p, "date");
    const auto created = payload_text(p, "createdAt");
    if (!user || !date || !created) return false;  // a NOT NULL column: not this case
    auto known = db::prepare_bound(conn_, "SELECT 1 FROM daily_entries WHERE id = ?", owned(id));
    if (!known) return std::unexpected(known.error());
    auto here = known->step();
    if (!here) return std::unexpected(here.error());
    if (*here) return false;

    auto day =
        db::prepare_bound(conn_, std::string(db::kEntrySelect) + "WHERE userId = ? AND date = ?",
                          owned(user), owned(date));
    if (!day) return std::unexpected(day.error());
    auto found = day->step();
    if (!found) return std::unexpected(found.error());
    if (!*found) return false;
    auto local = db::entry_from_row(*day);
    if (!local) return std::unexpected(local.error());

    if (std::tie(change.updatedAt, *id) <= std::tie(local->updatedAt, local->id)) return true;

    const DayContent incoming{
        owned(payload_text(p, "gratitudes")), owned(payload_text(p, "memory")),
        owned(payload_text(p, "accomplishments")), owned(payload_text(p, "journal"))};
    const DayContent merged = merge_day(
        incoming,
        DayContent{local->gratitudes, local->memory, local->accomplishments, local->journal});
    const std::string earliest(std::min<std::string_view>(local->createdAt, *created));
    // Equal to what arrived: the other device already holds this row, stamp and all.
    const bool as_sent = merged == incoming && *created == earliest;
    const std::string updated =
        as_sent ? change.updatedAt : merged_stamp(change.updatedAt, local->updatedAt);
    auto rekey = db::prepare_bound(
        conn_,
        "UPDATE daily_entries SET id = ?, gratitudes = ?, memory = ?, accomplishments = ?, "
        "journal = ?, createdAt = ?, updatedAt = ? WHERE id = ?",
        owned(id), merged.gratitudes, merged.memory, merged.accomplishments, merged.journal,
        earliest, updated, local->id);
    if (!rekey) return std::unexpected(rekey.error());
    if (auto r = rekey->run(); !r) return std::unexpected(r.error());
    return true;
  }

  db::Connection& conn_;
  db::Statement entry_upsert_;
  db::Statement todo_upsert_;
  db::Statement entry_mark_;
  db::Statement todo_mark_;
};

}  // namespace

Result<SyncFile> SyncManager::export_changes(const std::string& db_path,
                                             const std::optional<std::string>& since,
                                             const std::string& device_id) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  SyncFile batch{device_id, util::now_timestamp(), {}};
  if (auto r = gather<db::DailyEntry>(*conn, db::kEntrySelect, since, entry_change,
                                      db::entry_from_row, batch.changes);
      !r)
    return std::unexpected(r.error());
  if (auto r = gather<db::Todo>(*conn, db::kTodoSelect, since, todo_change, db::todo_from_row,
                                batch.changes);
      !r)
    return std::unexpected(r.error());
  return batch;
}

Result<std::size_t> SyncManager::import_changes(const std::string& db_path, const SyncFile& batch) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  auto transaction = db::Transaction::begin(*conn, db::Transaction::Deferred);
  if (!transaction) return std::unexpected(transaction.error());
  auto applier = Applier::prepare(*conn);
  if (!applier) return std::unexpected(applier.error());
  std::size_t count = 0;
  for (const SyncChange& change : batch.changes) {
    auto counted = applier->apply(change);
    if (!counted) return std::unexpected(counted.error());
    if (*counted) ++count;
  }
  auto meta = db::prepare_bound(*conn, kRecordDevice, batch.deviceId, batch.exportedAt);
  if (!meta) return std::unexpected(meta.error());
  if (auto r = meta->run(); !r) return std::unexpected(r.error());
  if (auto r = transaction->commit(); !r) return std::unexpected(r.error());
  return count;
}

Result<std::optional<std::string>> SyncManager::get_last_sync_time(const std::string& db_path,
                                                                   const std::string& device_id) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  auto stmt =
      db::prepare_bound(*conn, "SELECT lastSyncedAt FROM sync_meta WHERE deviceId = ?", device_id);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  std::string stamp;
  if (auto r = db::read_column(*stmt, 0, stamp); !r) return std::unexpected(r.error());
  return std::optional<std::string>(std::move(stamp));
}

Result<void> SyncManager::update_last_sync_time(const std::string& db_path,
                                                const std::string& device_id,
                                                const std::string& timestamp) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = db::prepare_bound(*conn, kRecordDevice, device_id, timestamp);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->run();
}

Result<void> clear_sync_metadata(db::Connection& conn) {
  return conn.exec("DELETE FROM sync_meta");
}

Result<void> clear_sync_metadata(const std::string& db_path) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  return clear_sync_metadata(*conn);
}

}  // namespace journaling_app::sync
