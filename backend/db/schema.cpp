#include "db/schema.h"

#include <algorithm>
#include <vector>

#include "db/connection.h"
#include "db/sql_text.h"
#include "util/time.h"

namespace journaling_app::db {

namespace {

constexpr const char* kSyncMetaTable = R"(CREATE TABLE IF NOT EXISTS sync_meta (
    deviceId TEXT PRIMARY KEY,
    lastSyncedAt TEXT NOT NULL
))";

}  // namespace

const char* const kSchemaSql = R"(
CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    email TEXT UNIQUE,
    name TEXT,
    createdAt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS daily_entries (
    id TEXT PRIMARY KEY,
    userId TEXT NOT NULL,
    date TEXT NOT NULL,
    gratitudes TEXT,
    memory TEXT,
    accomplishments TEXT,
    journal TEXT,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL,
    deletedAt TEXT,
    UNIQUE(userId, date),
    FOREIGN KEY(userId) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS todos (
    id TEXT PRIMARY KEY,
    userId TEXT NOT NULL,
    date TEXT NOT NULL,
    title TEXT NOT NULL,
    completed INTEGER NOT NULL DEFAULT 0,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL,
    deletedAt TEXT,
    FOREIGN KEY(userId) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS sync_meta (
    deviceId TEXT PRIMARY KEY,
    lastSyncedAt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_applied_records (
    name TEXT PRIMARY KEY,
    changeTag TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_daily_entries_user_date ON daily_entries(userId, date);
CREATE INDEX IF NOT EXISTS idx_todos_user_date ON todos(userId, date);
CREATE INDEX IF NOT EXISTS idx_daily_entries_updated ON daily_entries(updatedAt);
CREATE INDEX IF NOT EXISTS idx_todos_updated ON todos(updatedAt);
)";

namespace {

// Older journals lack the deletion mark; adding it last keeps every existing row live (NULL).
Result<void> ensure_deleted_at(Connection& conn, const std::string& table) {
  if (conn.prepare("SELECT deletedAt FROM " + table + " LIMIT 1")) return ok();
  return conn.exec("ALTER TABLE " + table + " ADD COLUMN deletedAt TEXT");
}

}  // namespace

Result<void> init_database(const std::string& path) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());

  {
    auto mode = conn->prepare("PRAGMA journal_mode = WAL");
    if (!mode) return std::unexpected(mode.error());
    if (auto r = mode->step(); !r) return std::unexpected(r.error());
  }
  // The schema, its migrations and the local user land together or not at all.
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  return transaction->commit_with(migrate_journal(*conn));
}

Result<void> migrate_journal(Connection& conn) {
  if (auto r = conn.exec(kSchemaSql); !r) return r;
  if (auto r = ensure_deleted_at(conn, "daily_entries"); !r) return r;
  if (auto r = ensure_deleted_at(conn, "todos"); !r) return r;
  if (auto r = conn.exec(kSyncMetaTable); !r) return r;

  // The local user is looked up by id, not by counting rows: a journal carried over with only
  // another user's row would otherwise refuse every write.
  auto count = conn.prepare("SELECT COUNT(1) FROM users WHERE id = ?");
  if (!count) return std::unexpected(count.error());
  if (auto r = count->bind(1, LOCAL_USER_ID); !r) return r;
  auto row = count->step();
  if (!row) return std::unexpected(row.error());
  if (*row && count->column_int(0) > 0) return ok();

  auto insert = conn.prepare("INSERT INTO users (id, email, name, createdAt) VALUES (?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  if (auto r = insert->bind(1, LOCAL_USER_ID); !r) return r;
  if (auto r = insert->bind_null(2); !r) return r;
  if (auto r = insert->bind_null(3); !r) return r;
  if (auto r = insert->bind(4, util::now_timestamp()); !r) return r;
  return insert->run();
}

namespace {

using Tokens = std::vector<SqlToken>;

// The current definition of `table` as SQLite stores it: "CREATE TABLE <table> (...)".
Tokens current_definition(std::string_view table) {
  const Tokens schema = sql_tokens(kSchemaSql);
  auto statement = schema.begin();
  while (statement != schema.end()) {
    const auto end = std::find(statement, schema.end(), SqlToken{";", 0});
    const Tokens head(statement, std::min(statement + 6, end));
    const Tokens wanted = {{"create", 0}, {"table", 0},  {"if", 0},
                           {"not", 0},    {"exists", 0}, {std::string(table), 0}};
    if (head == wanted) {
      Tokens definition = {{"create", 0}, {"table", 0}};
      definition.insert(definition.end(), statement + 5, end);
      return definition;
    }
    statement = end == schema.end() ? end : end + 1;
  }
  return {};
}

// Every definition of `table` a journal may hold: the current one, and where the table has the
// deletion mark, the one from before it. Its migration leaves the current one: ALTER TABLE puts
// the column after the last one, before the table constraints.
std::vector<Tokens> known_definitions(std::string_view table) {
  std::vector<Tokens> known = {current_definition(table)};
  const Tokens& current = known.front();
  const Tokens column = {{"deletedat", 0}, {"text", 0}, {",", 0}};
  const auto at = std::search(current.begin(), current.end(), column.begin(), column.end());
  if (at == current.end()) return known;
  Tokens before(current.begin(), at);
  before.insert(before.end(), at + 3, current.end());
  known.push_back(std::move(before));
  return known;
}

}  // namespace

std::optional<std::size_t> definition_departure(std::string_view table,
                                                std::string_view definition) {
  const Tokens given = sql_tokens(definition);
  std::size_t furthest = 0;  // the longest agreement with any known form
  for (const Tokens& known : known_definitions(table)) {
    if (given == known) return std::nullopt;
    const auto agreed = std::mismatch(given.begin(), given.end(), known.begin(), known.end()).first;
    furthest = std::max(furthest, static_cast<std::size_t>(agreed - given.begin()));
  }
  return furthest < given.size() ? given[furthest].offset : definition.size();
}

}  // namespace journaling_app::db
