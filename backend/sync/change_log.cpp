#include "sync/change_log.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <variant>

#include "db/connection.h"
#include "db/sync_rows.h"
#include "sync/day_merge.h"
#include "sync/warning.h"
#include "util/time.h"

namespace journaling_app::sync {

namespace {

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

// Appends a change for each row read of one table.
template <typename Row>
Result<void> gather(Result<std::vector<Row>> rows, SyncChange (*to_change)(Row),
                    std::vector<SyncChange>& changes) {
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
Result<void> restamp(db::Connection& conn, db::SyncedTable table, const std::string& id,
                     std::string_view column, const std::string& value, const std::string& stamp) {
  if (auto r = db::restamp_row(conn, table, id, column, value, stamp); !r) return r;
  warn("Re-stamped " + std::string(db::table_name(table)) + " " + shown(id) + ": its " +
       std::string(column) + " " + shown(value) +
       " lay more than a day ahead of this device's clock or was no date-time");
  return ok();
}

// Gives the rows whose updatedAt or deletedAt is out of line the stamp `stamp` instead, with a
// warning each: a device whose clock once ran far ahead would otherwise win for ever. Only stamps
// that sort after today's date can be out of line (an offset moves a time by less than a day), so
// the rows of earlier days are not read.
Result<void> restamp_rows_ahead(db::Connection& conn, util::Instant now, const std::string& stamp) {
  const std::string today = stamp.substr(0, 10);
  for (const auto table : {db::SyncedTable::Entries, db::SyncedTable::Todos}) {
    auto rows = db::read_changed_stamps(conn, table, today);
    if (!rows) return std::unexpected(rows.error());
    for (const db::RowStamps& row : *rows) {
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
  for (const auto column : entry ? std::span<const std::string_view>(db::kEntryContent)
                                 : std::span<const std::string_view>(db::kTodoContent)) {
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

std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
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

// The payload's values as the row's columns.
db::EntryVersion entry_version(const SyncChange& change) {
  const util::Json& p = *change.payload;
  return {payload_text(p, "id"),
          payload_text(p, "userId"),
          payload_text(p, "date"),
          payload_text(p, "gratitudes"),
          payload_text(p, "memory"),
          payload_text(p, "accomplishments"),
          payload_text(p, "journal"),
          payload_text(p, "createdAt"),
          change.updatedAt};
}

db::TodoVersion todo_version(const SyncChange& change) {
  const util::Json& p = *change.payload;
  return {payload_text(p, "id"),    payload_text(p, "userId"),       payload_text(p, "date"),
          payload_text(p, "title"), payload_integer(p, "completed"), payload_text(p, "createdAt"),
          change.updatedAt};
}

// Applies the changes of one batch on an open transaction.
class Applier {
 public:
  static Result<Applier> prepare(db::Connection& conn, util::Instant now) {
    auto writer = db::SyncWriter::prepare(conn);
    if (!writer) return std::unexpected(writer.error());
    return Applier(conn, now, std::move(*writer));
  }

  // True when the row counts: a merge that leaves the day as it is here does not.
  Result<bool> apply(const RowVersions& row) {
    const SyncChange& change = *row.newest;
    const bool entry = change.table == kEntriesTable;
    bool counted = true;
    if (!change.deletedAt && change.payload) {
      auto r = entry ? apply_entry(change) : counted_as(writer_.upsert(todo_version(change)));
      if (!r) return std::unexpected(r.error());
      counted = *r;
    }
    if (row.mark) {
      auto r = writer_.mark_deleted(entry ? db::SyncedTable::Entries : db::SyncedTable::Todos,
                                    row_id(change), *row.mark);
      if (!r) return std::unexpected(r.error());
      counted = true;
    }
    return counted;
  }

 private:
  Applier(db::Connection& conn, util::Instant now, db::SyncWriter writer)
      : conn_(conn), now_(now), writer_(std::move(writer)) {}

  // An entry whose id is new here while its day is held under another id was first written on
  // two devices: the two are merged. A day held only by a deleted row was written again after the
  // deletion: the new row takes its place.
  Result<bool> apply_entry(const SyncChange& change) {
    const db::EntryVersion version = entry_version(change);
    auto here = writer_.entry_stored(version.id);
    if (!here) return std::unexpected(here.error());
    if (*here || !version.userId || !version.date) return counted_as(writer_.upsert(version));

    auto local = writer_.day_entry(*version.userId, *version.date);
    if (!local) return std::unexpected(local.error());
    if (*local && !(*local)->deletedAt) {
      // A row held here far ahead would lend the merge its stamp: it takes the current time first,
      // as the next export would give it.
      if (out_of_line((*local)->updatedAt, now_)) {
        std::string stamp = util::format_timestamp(now_);
        auto r = restamp(conn_, db::SyncedTable::Entries, (*local)->id, "updatedAt",
                         (*local)->updatedAt, stamp);
        if (!r) return std::unexpected(r.error());
        (*local)->updatedAt = std::move(stamp);
      }
      return merge_day_rows(change, version, **local);
    }
    if (*local)
      if (auto r = db::delete_entry_row(conn_, (*local)->id); !r) return std::unexpected(r.error());
    return counted_as(writer_.upsert(version));
  }

  // The two versions of the day become one row under the id of the later one (N, by updatedAt,
  // then id): N's text first, the other's after it. The row takes a stamp later than N's unless
  // it is N unchanged, so it travels back and both devices settle on it. False when the row held
  // here stays as it is.
  Result<bool> merge_day_rows(const SyncChange& change, const db::EntryVersion& version,
                              const db::DailyEntry& local) {
    const std::string incoming_id(*version.id);
    const std::string incoming_created(*version.createdAt);
    const DayContent incoming{owned(version.gratitudes), owned(version.memory),
                              owned(version.accomplishments), owned(version.journal)};
    const DayContent held{local.gratitudes, local.memory, local.accomplishments, local.journal};

    const bool incoming_newer =
        std::tie(change.updatedAt, incoming_id) > std::tie(local.updatedAt, local.id);
    const DayContent& newer = incoming_newer ? incoming : held;
    const std::string& newer_id = incoming_newer ? incoming_id : local.id;
    const std::string& newer_created = incoming_newer ? incoming_created : local.createdAt;
    const std::string& newer_updated = incoming_newer ? change.updatedAt : local.updatedAt;

    DayContent merged = merge_day(newer, incoming_newer ? held : incoming);
    std::string created = std::min(incoming_created, local.createdAt);
    std::string updated = merged == newer && created == newer_created
                              ? newer_updated
                              : util::stamp_after(newer_updated, now_);
    if (newer_id == local.id && merged == held && created == local.createdAt &&
        updated == local.updatedAt)
      return false;
    db::DailyEntry row{newer_id,
                       local.userId,
                       local.date,
                       std::move(merged.gratitudes),
                       std::move(merged.memory),
                       std::move(merged.accomplishments),
                       std::move(merged.journal),
                       std::move(created),
                       std::move(updated),
                       local.deletedAt};
    if (auto r = db::rewrite_entry(conn_, local.id, row); !r) return std::unexpected(r.error());
    return true;
  }

  db::Connection& conn_;
  util::Instant now_;
  db::SyncWriter writer_;
};

}  // namespace

Result<SyncFile> export_changes(const std::string& db_path, std::optional<std::string> since,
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
  if (auto r = gather(db::read_changed_entries(*conn, since), entry_change, batch.changes); !r)
    return std::unexpected(r.error());
  if (auto r = gather(db::read_changed_todos(*conn, since), todo_change, batch.changes); !r)
    return std::unexpected(r.error());
  return batch;
}

Result<BatchImport> import_batch(const std::string& db_path, const SyncFile& batch) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  // A whole journal's rows land all over the file: a page cache that holds it keeps SQLite from
  // spilling pages to the log and reading them back mid-transaction.
  if (auto r = conn->exec("PRAGMA cache_size = -65536"); !r) return std::unexpected(r.error());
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
  if (auto r = db::update_last_sync_time(*conn, batch.deviceId, batch.exportedAt); !r)
    return std::unexpected(r.error());
  if (auto r = transaction->commit(); !r) return std::unexpected(r.error());
  return done;
}

Result<std::size_t> import_changes(const std::string& db_path, const SyncFile& batch) {
  auto done = import_batch(db_path, batch);
  if (!done) return std::unexpected(done.error());
  return done->count;
}

}  // namespace journaling_app::sync
