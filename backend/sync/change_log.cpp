// Gathering the journal's changed rows and applying another device's batch.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <variant>

#include "db/connection.h"
#include "db/entries.h"
#include "db/rows.h"
#include "db/todos.h"
#include "sync/day_merge.h"
#include "sync/sync_manager.h"
#include "sync/warning.h"
#include "util/time.h"

namespace journaling_app::sync {

namespace {

constexpr std::string_view kSinceFilter = "WHERE updatedAt > ?1 OR deletedAt > ?1";

// The columns two versions of one row are ordered by when their stamps are equal, in this fixed
// order: every device orders them the same way, so a tie settles alike everywhere.
constexpr std::array<std::string_view, 6> kEntryContent = {
    "userId", "date", "gratitudes", "memory", "accomplishments", "journal"};
constexpr std::array<std::string_view, 4> kTodoContent = {"userId", "date", "title", "completed"};

// SQL: the incoming row's content (`excluded`) is greater than the stored one's, column by
// column, NULL lowest: as SQLite compares values, and as row_content below orders them.
std::string content_greater(const std::string& t, std::span<const std::string_view> columns) {
  if (columns.empty()) return "0";
  const std::string c(columns.front());
  const std::string in = "excluded." + c, here = t + "." + c;
  return "(" + in + " IS NOT NULL AND (" + here + " IS NULL OR " + in + " > " + here + ")) OR (" +
         in + " IS " + here + " AND (" + content_greater(t, columns.subspan(1)) + "))";
}

// Inserts the row, or for an id already here takes the incoming values only when its updatedAt is
// later, or equal with greater content; createdAt keeps the earlier stamp and a deletion mark is
// never cleared. Entries and todos differ only in their data columns.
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

constexpr std::string_view kEntryMark =
    "UPDATE daily_entries SET deletedAt = ? WHERE id = ? AND (deletedAt IS NULL OR deletedAt < ?)";
constexpr std::string_view kTodoMark =
    "UPDATE todos SET deletedAt = ? WHERE id = ? AND (deletedAt IS NULL OR deletedAt < ?)";

constexpr std::string_view kRecordDevice =
    "INSERT OR REPLACE INTO sync_meta (deviceId, lastSyncedAt) VALUES (?, ?)";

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

// A stored stamp that would beat every real edit: more than a day ahead of the clock, or no
// date-time at all.
bool out_of_line(std::string_view stamp, util::Instant now) {
  return !util::parse_rfc3339(stamp) || util::more_than_a_day_ahead(stamp, now);
}

// Gives one out-of-line stamp of a row (unless a writer changed it meanwhile) the stamp `stamp`.
Result<void> restamp(db::Connection& conn, std::string_view table, const std::string& id,
                     std::string_view column, const std::string& value, const std::string& stamp) {
  const std::string t(table), c(column);
  auto fix = db::prepare_bound(
      conn, "UPDATE " + t + " SET " + c + " = ? WHERE id = ? AND " + c + " = ?", stamp, id, value);
  if (!fix) return std::unexpected(fix.error());
  if (auto r = fix->run(); !r) return r;
  warn("Re-stamped " + t + " " + shown(id) + ": its " + c + " " + shown(value) +
       " lay more than a day ahead of this device's clock or was no date-time");
  return ok();
}

struct HeldStamps {
  std::string id;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
};

// Gives the rows whose updatedAt or deletedAt is out of line the stamp `stamp` instead, with a
// warning each: a device whose clock once ran far ahead would otherwise win for ever. Only stamps
// that sort after today's date can be out of line (an offset moves a time by less than a day), so
// the rows of earlier days are not read.
Result<void> restamp_rows_ahead(db::Connection& conn, util::Instant now, const std::string& stamp) {
  const std::string today = stamp.substr(0, 10);
  for (const std::string_view table : {kEntriesTable, kTodosTable}) {
    auto stmt = db::prepare_bound(conn,
                                  "SELECT id, updatedAt, deletedAt FROM " + std::string(table) +
                                      " " + std::string(kSinceFilter),
                                  today);
    if (!stmt) return std::unexpected(stmt.error());
    auto rows = db::collect_rows(
        *stmt, +[](const db::Statement& row) -> Result<HeldStamps> {
          return HeldStamps{row.column_text(0), row.column_text(1), row.column_optional_text(2)};
        });
    if (!rows) return std::unexpected(rows.error());
    for (const HeldStamps& row : *rows) {
      const std::array<std::pair<std::string_view, std::optional<std::string>>, 2> stamps = {
          {{"updatedAt", row.updatedAt}, {"deletedAt", row.deletedAt}}};
      for (const auto& [column, value] : stamps)
        if (value && out_of_line(*value, now))
          if (auto r = restamp(conn, table, row.id, column, *value, stamp); !r) return r;
    }
  }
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

// One value as it is bound: NULL, an integer or a text, in SQLite's order of storage classes.
using Value = std::variant<std::monostate, std::int64_t, std::string_view>;

// The content of a live change, valued in the content columns' order; empty for a mark.
std::vector<Value> row_content(const SyncChange& change) {
  std::vector<Value> out;
  if (change.deletedAt || !change.payload) return out;
  const bool entry = change.table == kEntriesTable;
  for (const auto column : entry ? std::span<const std::string_view>(kEntryContent)
                                 : std::span<const std::string_view>(kTodoContent)) {
    if (column == "completed") {
      const auto n = payload_integer(*change.payload, column);
      out.push_back(n ? Value(*n) : Value());
    } else {
      const auto text = payload_text(*change.payload, column);
      out.push_back(text ? Value(*text) : Value());
    }
  }
  return out;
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

// Why a change of a known table is not applied, if it is not.
enum class Refusal { None, Silent, Malformed, Ahead };

// A live change without a string id is passed over quietly: no row can be stored without one.
// Then the change's stamps, and the createdAt of a payload it brings: each must be a date-time,
// and none may lie more than a day ahead of this device's clock (it would beat every later edit).
std::pair<Refusal, std::string> refusal(const SyncChange& change, util::Instant now) {
  const bool live = !change.deletedAt && change.payload;
  if (live && !payload_text(*change.payload, "id")) return {Refusal::Silent, ""};
  std::vector<std::pair<std::string_view, std::optional<std::string_view>>> stamps = {
      {"updatedAt", change.updatedAt}};
  if (change.deletedAt) stamps.emplace_back("deletedAt", *change.deletedAt);
  if (live) stamps.emplace_back("createdAt", payload_text(*change.payload, "createdAt"));
  for (const auto& [name, stamp] : stamps)
    if (!stamp || !util::parse_rfc3339(*stamp))
      return {Refusal::Malformed, std::string(name) + " " +
                                      (stamp ? shown(*stamp) : std::string("(none)")) +
                                      " is not an RFC 3339 date-time"};
  for (const auto& [name, stamp] : stamps)
    if (name != "createdAt" && util::more_than_a_day_ahead(*stamp, now))
      return {Refusal::Ahead, std::string(name) + " " + shown(*stamp) +
                                  " lies more than a day ahead of this device's clock"};
  return {Refusal::None, ""};
}

// The versions of one row that a batch carries, collapsed to what is applied: the newest version
// (by updatedAt, then content), and the latest deletion mark of any version, which is never lost.
// The older versions count as older changes do: applied, they would change nothing.
struct RowVersions {
  const SyncChange* newest = nullptr;
  std::vector<Value> content;
  std::optional<std::string_view> mark;
  std::size_t versions = 0;

  void add(const SyncChange& change) {
    ++versions;
    if (change.deletedAt && (!mark || *change.deletedAt > *mark)) mark = *change.deletedAt;
    auto candidate = row_content(change);
    if (newest != nullptr &&
        std::tie(change.updatedAt, candidate) <= std::tie(newest->updatedAt, content))
      return;
    newest = &change;
    content = std::move(candidate);
  }
};

// The id of the row a change writes: a live change's row is its payload's.
std::string_view row_id(const SyncChange& change) {
  if (!change.deletedAt && change.payload)
    if (const auto id = payload_text(*change.payload, "id")) return *id;
  return change.id;
}

// A write that counts when it succeeds.
Result<bool> counted_as(const Result<void>& written) {
  if (!written) return std::unexpected(written.error());
  return true;
}

// Applies the changes of one batch on an open transaction.
class Applier {
  static constexpr std::optional<std::string_view> kNoMark{};

 public:
  static Result<Applier> prepare(db::Connection& conn, util::Instant now) {
    auto entry_upsert = conn.prepare(upsert_statement(kEntriesTable, kEntryContent));
    if (!entry_upsert) return std::unexpected(entry_upsert.error());
    auto todo_upsert = conn.prepare(upsert_statement(kTodosTable, kTodoContent));
    if (!todo_upsert) return std::unexpected(todo_upsert.error());
    auto entry_mark = conn.prepare(kEntryMark);
    if (!entry_mark) return std::unexpected(entry_mark.error());
    auto todo_mark = conn.prepare(kTodoMark);
    if (!todo_mark) return std::unexpected(todo_mark.error());
    return Applier(conn, now, std::move(*entry_upsert), std::move(*todo_upsert),
                   std::move(*entry_mark), std::move(*todo_mark));
  }

  // True when the row counts: a merge that leaves the day as it is here does not.
  Result<bool> apply(const RowVersions& row) {
    const SyncChange& change = *row.newest;
    const bool entry = change.table == kEntriesTable;
    bool counted = true;
    if (!change.deletedAt && change.payload) {
      auto r = entry ? apply_entry(change) : counted_as(upsert_todo(change));
      if (!r) return std::unexpected(r.error());
      counted = *r;
    }
    if (row.mark) {
      auto r = run_with(entry ? entry_mark_ : todo_mark_, *row.mark, row_id(change), *row.mark);
      if (!r) return std::unexpected(r.error());
      counted = true;
    }
    return counted;
  }

 private:
  Applier(db::Connection& conn, util::Instant now, db::Statement entry_upsert,
          db::Statement todo_upsert, db::Statement entry_mark, db::Statement todo_mark)
      : conn_(conn),
        now_(now),
        entry_upsert_(std::move(entry_upsert)),
        todo_upsert_(std::move(todo_upsert)),
        entry_mark_(std::move(entry_mark)),
        todo_mark_(std::move(todo_mark)) {}

  // The row's id is the payload's; the live path never carries a deletion mark.
  Result<void> upsert_entry(const SyncChange& change) {
    const util::Json& p = *change.payload;
    return run_with(entry_upsert_, payload_text(p, "id"), payload_text(p, "userId"),
                    payload_text(p, "date"), payload_text(p, "gratitudes"),
                    payload_text(p, "memory"), payload_text(p, "accomplishments"),
                    payload_text(p, "journal"), payload_text(p, "createdAt"),
                    std::string_view(change.updatedAt), kNoMark);
  }

  Result<void> upsert_todo(const SyncChange& change) {
    const util::Json& p = *change.payload;
    return run_with(todo_upsert_, payload_text(p, "id"), payload_text(p, "userId"),
                    payload_text(p, "date"), payload_text(p, "title"),
                    payload_integer(p, "completed"), payload_text(p, "createdAt"),
                    std::string_view(change.updatedAt), kNoMark);
  }

  Result<std::optional<db::DailyEntry>> held_day(std::string_view user, std::string_view date) {
    auto day = db::prepare_bound(
        conn_, std::string(db::kEntrySelect) + "WHERE userId = ? AND date = ?", user, date);
    if (!day) return std::unexpected(day.error());
    auto found = day->step();
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<db::DailyEntry>();
    auto local = db::entry_from_row(*day);
    if (!local) return std::unexpected(local.error());
    return std::optional<db::DailyEntry>(std::move(*local));
  }

  // An entry whose id is new here while its day is held under another id was first written on
  // two devices: the two are merged. A day held only by a deleted row was written again after the
  // deletion: the new row takes its place.
  Result<bool> apply_entry(const SyncChange& change) {
    const util::Json& p = *change.payload;
    const auto id = payload_text(p, "id");
    const auto user = payload_text(p, "userId");
    const auto date = payload_text(p, "date");
    auto known = db::prepare_bound(conn_, "SELECT 1 FROM daily_entries WHERE id = ?", owned(id));
    if (!known) return std::unexpected(known.error());
    auto here = known->step();
    if (!here) return std::unexpected(here.error());
    if (*here || !user || !date) return counted_as(upsert_entry(change));

    auto local = held_day(*user, *date);
    if (!local) return std::unexpected(local.error());
    if (*local && !(*local)->deletedAt) {
      // A row held here far ahead would lend the merge its stamp: it takes the current time first,
      // as the next export would give it.
      if (out_of_line((*local)->updatedAt, now_)) {
        std::string stamp = util::format_timestamp(now_);
        auto r =
            restamp(conn_, kEntriesTable, (*local)->id, "updatedAt", (*local)->updatedAt, stamp);
        if (!r) return std::unexpected(r.error());
        (*local)->updatedAt = std::move(stamp);
      }
      return merge_day_rows(change, **local);
    }
    if (*local) {
      auto gone = db::prepare_bound(conn_, "DELETE FROM daily_entries WHERE id = ?", (*local)->id);
      if (!gone) return std::unexpected(gone.error());
      if (auto r = gone->run(); !r) return std::unexpected(r.error());
    }
    return counted_as(upsert_entry(change));
  }

  // The two versions of the day become one row under the id of the later one (N, by updatedAt,
  // then id): N's text first, the other's after it. The row takes a stamp later than N's unless
  // it is N unchanged, so it travels back and both devices settle on it. False when the row held
  // here stays as it is.
  Result<bool> merge_day_rows(const SyncChange& change, const db::DailyEntry& local) {
    const util::Json& p = *change.payload;
    const std::string incoming_id(*payload_text(p, "id"));
    const std::string incoming_created(*payload_text(p, "createdAt"));
    const DayContent incoming{
        owned(payload_text(p, "gratitudes")), owned(payload_text(p, "memory")),
        owned(payload_text(p, "accomplishments")), owned(payload_text(p, "journal"))};
    const DayContent held{local.gratitudes, local.memory, local.accomplishments, local.journal};

    const bool incoming_newer =
        std::tie(change.updatedAt, incoming_id) > std::tie(local.updatedAt, local.id);
    const DayContent& newer = incoming_newer ? incoming : held;
    const std::string& newer_id = incoming_newer ? incoming_id : local.id;
    const std::string& newer_created = incoming_newer ? incoming_created : local.createdAt;
    const std::string& newer_updated = incoming_newer ? change.updatedAt : local.updatedAt;

    const DayContent merged = merge_day(newer, incoming_newer ? held : incoming);
    const std::string created = std::min(incoming_created, local.createdAt);
    const std::string updated = merged == newer && created == newer_created
                                    ? newer_updated
                                    : util::stamp_after(newer_updated, now_);
    if (newer_id == local.id && merged == held && created == local.createdAt &&
        updated == local.updatedAt)
      return false;
    auto rekey = db::prepare_bound(
        conn_,
        "UPDATE daily_entries SET id = ?, gratitudes = ?, memory = ?, accomplishments = ?, "
        "journal = ?, createdAt = ?, updatedAt = ? WHERE id = ?",
        newer_id, merged.gratitudes, merged.memory, merged.accomplishments, merged.journal, created,
        updated, local.id);
    if (!rekey) return std::unexpected(rekey.error());
    if (auto r = rekey->run(); !r) return std::unexpected(r.error());
    return true;
  }

  db::Connection& conn_;
  util::Instant now_;
  db::Statement entry_upsert_;
  db::Statement todo_upsert_;
  db::Statement entry_mark_;
  db::Statement todo_mark_;
};

}  // namespace

Result<SyncFile> SyncManager::export_changes(const std::string& db_path,
                                             std::optional<std::string> since,
                                             const std::string& device_id) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  const util::Instant now = util::now_instant();
  SyncFile batch{device_id, util::format_timestamp(now), {}};
  // Stamped with the batch's own time, the re-stamped rows travel in this batch and no later one.
  if (auto r = restamp_rows_ahead(*conn, now, batch.exportedAt); !r)
    return std::unexpected(r.error());
  // An export made while the clock ran far ahead would hold back every change until then.
  if (since && out_of_line(*since, now)) {
    warn("Gathering every row: the last export time " + shown(*since) +
         " lies more than a day ahead of this device's clock or is no date-time");
    since.reset();
  }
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

Result<BatchImport> SyncManager::import_batch(const std::string& db_path, const SyncFile& batch) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  // Immediate: the pass reads before it writes, and no other writer may come in between.
  auto transaction = db::Transaction::begin(*conn, db::Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  const util::Instant now = util::now_instant();

  BatchImport done;
  // Every version of a row in the batch collapses to what is applied of it, so a merge stamped now
  // can't beat a later version of the same row further on. Rows apply in the order of their first
  // version.
  std::vector<RowVersions> rows;
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> row_of;
  for (const SyncChange& change : batch.changes) {
    if (change.table != kEntriesTable && change.table != kTodosTable) continue;
    const auto [refused, why] = refusal(change, now);
    if (refused == Refusal::Silent) continue;
    if (refused != Refusal::None) {
      warn("Skipped a change from device " + shown(batch.deviceId) + ": " + change.table + " " +
           shown(change.id) + ": its " + why);
      if (refused == Refusal::Ahead) done.held_back = true;
      continue;
    }
    // Neither a mark nor a payload: nothing to write, but it counts.
    if (!change.deletedAt && !change.payload) {
      ++done.count;
      continue;
    }
    const auto [at, added] = row_of.try_emplace({change.table, row_id(change)}, rows.size());
    if (added) rows.emplace_back();
    rows[at->second].add(change);
  }

  auto applier = Applier::prepare(*conn, now);
  if (!applier) return std::unexpected(applier.error());
  for (const RowVersions& row : rows) {
    auto counted = applier->apply(row);
    if (!counted) return std::unexpected(counted.error());
    if (*counted) done.count += row.versions;
  }
  auto meta = db::prepare_bound(*conn, kRecordDevice, batch.deviceId, batch.exportedAt);
  if (!meta) return std::unexpected(meta.error());
  if (auto r = meta->run(); !r) return std::unexpected(r.error());
  if (auto r = transaction->commit(); !r) return std::unexpected(r.error());
  return done;
}

Result<std::size_t> SyncManager::import_changes(const std::string& db_path, const SyncFile& batch) {
  auto done = import_batch(db_path, batch);
  if (!done) return std::unexpected(done.error());
  return done->count;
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
  return conn.exec("DELETE FROM sync_meta; DELETE FROM sync_applied_records");
}

Result<void> clear_sync_metadata(const std::string& db_path) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  return clear_sync_metadata(*conn);
}

}  // namespace journaling_app::sync
