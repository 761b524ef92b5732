#include "db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "db/connection.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "util/base64.h"
#include "util/crypto.h"
#include "util/gzip.h"
#include "util/json.h"
#include "util/utf8.h"
#include "util/uuid.h"

namespace journaling_app::db {

namespace {

// Dump order: tables that others refer to come first.
constexpr std::array<std::string_view, 4> kBackupTables = {"users", "daily_entries", "todos",
                                                           "sync_meta"};
// A restore that doesn't bring these back would leave an empty, unusable journal.
constexpr std::array<std::string_view, 3> kRequiredTables = {"users", "daily_entries", "todos"};

bool is_backup_table(const char* name) {
  return name != nullptr && std::find(kBackupTables.begin(), kBackupTables.end(),
                                      std::string_view(name)) != kBackupTables.end();
}

void append_text_literal(std::string& out, std::string_view text) {
  // U+0000 can't stand inside a quoted literal (the statement would end there), so a text that
  // holds it is written as a concatenation with char(0).
  if (text.empty()) {
    out += "''";
    return;
  }
  bool first = true;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nul = std::min(text.find('\0', start), text.size());
    if (nul > start) {
      if (!first) out += "||";
      out += '\'';
      for (char c : text.substr(start, nul - start)) {
        if (c == '\'') out += '\'';
        out += c;
      }
      out += '\'';
      first = false;
    }
    if (nul == text.size()) break;
    if (!first) out += "||";
    out += "char(0)";
    first = false;
    start = nul + 1;
  }
}

void append_real_literal(std::string& out, double value) {
  if (std::isinf(value)) {  // no decimal text reads back as infinity; this overflows to it
    out += value < 0 ? "-9e999" : "9e999";
    return;
  }
  char buffer[1100];  // the longest positional double is well under this
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, r.ptr);
}

void append_literal(std::string& out, sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
      out += "NULL";
      break;
    case SQLITE_INTEGER: {
      char buffer[24];
      const auto r = std::to_chars(buffer, buffer + sizeof buffer,
                                   static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
      out.append(buffer, r.ptr);
      break;
    }
    case SQLITE_FLOAT:
      append_real_literal(out, sqlite3_column_double(stmt, column));
      break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      const std::string_view raw(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      if (util::is_valid_utf8(raw))
        append_text_literal(out, raw);
      else
        append_text_literal(out, util::utf8_lossy(raw));
      break;
    }
    default: {  // BLOB
      static constexpr char kHex[] = "0123456789abcdef";
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
      const int n = sqlite3_column_bytes(stmt, column);
      out += "X'";
      for (int i = 0; i < n; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 0x0F];
      }
      out += '\'';
      break;
    }
  }
}

Result<void> dump_table(Connection& conn, std::string_view table, std::string& out) {
  auto schema = conn.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
  if (!schema) return std::unexpected(schema.error());
  if (auto r = schema->bind(1, table); !r) return r;
  auto found = schema->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return fail("Query returned no rows");
  out += schema->column_text(0);
  out += ";\n\n";

  auto rows = conn.prepare("SELECT * FROM " + std::string(table));
  if (!rows) return std::unexpected(rows.error());
  const int columns = rows->column_count();
  std::string prefix = "INSERT INTO " + std::string(table) + " (";
  for (int i = 0; i < columns; ++i) {
    if (i > 0) prefix += ", ";
    prefix += sqlite3_column_name(rows->get(), i);
  }
  prefix += ") VALUES (";

  for (;;) {
    auto row = rows->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    out += prefix;
    for (int i = 0; i < columns; ++i) {
      if (i > 0) out += ", ";
      append_literal(out, rows->get(), i);
    }
    out += ");\n";
  }
  out += '\n';
  return ok();
}

// What a backup script may do: create the journal's tables and their indexes and insert rows
// into them (SQLite itself reads and updates its schema table while creating, and reads parent
// rows for foreign-key checks). Everything else -- ATTACH, triggers, views, pragmas, transaction
// control, other tables, functions but char() -- is refused.
int restore_authorizer(void*, int action, const char* a, const char* b, const char* db,
                       const char*) {
  const bool main = db != nullptr && std::strcmp(db, "main") == 0;
  const auto schema_table = [&] { return a != nullptr && std::strcmp(a, "sqlite_master") == 0; };
  switch (action) {
    case SQLITE_CREATE_TABLE:
      return main && is_backup_table(a) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_INDEX:
      return main && is_backup_table(b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_REINDEX:  // part of CREATE INDEX
      return main ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
      return main && (is_backup_table(a) || schema_table()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:  // only SQLite's own schema bookkeeping; scripts can't write it directly
      return main && schema_table() ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
      return main && (is_backup_table(a) || schema_table()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
      return b != nullptr && sqlite3_stricmp(b, "char") == 0 ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

// Bounds that keep a hostile backup from exhausting memory, disk or time. A real journal's script
// is a few times the size of its gzip (text compresses about 3 to 10 times), and one statement
// holds one day's writing; a bomb inflates a thousand times or more.
constexpr std::uint64_t kScriptGrowthLimit = 100;      // times the compressed size
constexpr std::uint64_t kMinScriptLimit = 1ull << 30;  // 1 GiB, whatever the compressed size
constexpr std::size_t kMaxStatementBytes = 64u << 20;  // 64 MiB

std::uint64_t script_limit(std::size_t compressed) {
  return std::max<std::uint64_t>(kMinScriptLimit, kScriptGrowthLimit * compressed);
}

std::string in_mib(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// A scratch database beside the journal (same file system, same permissions), removed with its
// side files when it goes out of scope.
class StagingFile {
 public:
  static Result<StagingFile> create(const std::string& db_path) {
    std::string path = db_path + ".restore-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) return fail(std::generic_category().message(errno), errno);
    ::close(fd);
    return StagingFile(std::move(path));
  }
  StagingFile(StagingFile&& other) noexcept : path_(std::exchange(other.path_, "")) {}
  StagingFile& operator=(StagingFile&&) = delete;
  ~StagingFile() {
    if (path_.empty()) return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((path_ + suffix).c_str());
  }
  const std::string& path() const { return path_; }

 private:
  explicit StagingFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

Result<void> run_statement(sqlite3* db, std::string_view text) {
  // One piece may hold more than one statement only when a ';' ended early (inside a trigger's
  // body, which the authorizer refuses anyway); every one of them runs.
  const char* sql = text.data();
  const char* end = text.data() + text.size();
  while (sql < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql, static_cast<int>(end - sql), &raw, &tail) != SQLITE_OK)
      return std::unexpected(last_error(db));
    Statement stmt(db, raw);
    sql = tail;
    if (raw == nullptr) continue;  // only white space or a comment
    if (auto r = stmt.run(); !r) return r;
  }
  return ok();
}

// Inflates the backup and runs its script statement by statement under the restore authorizer,
// never holding more of it than one statement. The script must be UTF-8 without NUL (SQLite would
// stop reading at one and silently drop the rest).
Result<void> run_script(Connection& conn, std::span<const std::uint8_t> backup) {
  const std::uint64_t limit = script_limit(backup.size());
  util::GzipReader reader(backup);
  util::Utf8Checker utf8;
  StatementSplitter splitter;
  sqlite3* db = conn.get();
  const auto invalid_utf8 = [] { return fail("stream did not contain valid UTF-8"); };
  bool statement_failed = false;
  const auto run = [&](std::string_view statement) {
    auto r = run_statement(db, statement);
    statement_failed = !r;
    return r;
  };

  const auto run_all = [&]() -> Result<void> {
    for (;;) {
      auto piece = reader.next();
      if (!piece) return std::unexpected(piece.error());
      if (piece->empty()) break;
      if (reader.inflated() > limit)
        return fail("the backup inflates to more than " + in_mib(limit) +
                    ", far beyond any journal; it is refused");
      if (piece->find('\0') != std::string_view::npos)
        return fail("backup script contains a NUL byte");
      if (!utf8.feed(*piece)) return invalid_utf8();
      for (const auto statement : splitter.feed(*piece))
        if (auto r = run(statement); !r) return r;
      if (splitter.pending() > kMaxStatementBytes)
        return fail("a statement of the backup is longer than " + in_mib(kMaxStatementBytes) +
                    ", far beyond any journal; it is refused");
    }
    if (!utf8.finish()) return invalid_utf8();
    return run(splitter.finish());
  };

  sqlite3_set_authorizer(db, restore_authorizer, nullptr);
  auto result = run_all();
  sqlite3_set_authorizer(db, nullptr, nullptr);
  if (!statement_failed) return result;
  // A damaged stream can make a statement fail before the damage itself is reached: the damage is
  // the real fault, so the rest is inflated (not run) to find it.
  while (reader.inflated() <= limit) {
    auto piece = reader.next();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) break;
  }
  return result;
}

// The restored tables must be the journal's: present (sync_meta may be missing; start-up creates
// it), and defined as the journal defines them.
Result<void> check_journal_tables(Connection& conn) {
  auto stmt = conn.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
  if (!stmt) return std::unexpected(stmt.error());
  const auto definition_of = [&](std::string_view table) -> Result<std::optional<std::string>> {
    if (auto r = stmt->reset(); !r) return std::unexpected(r.error());
    if (auto r = stmt->bind(1, table); !r) return std::unexpected(r.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::nullopt;
    return stmt->column_text(0);
  };
  for (const auto table : kRequiredTables) {
    auto definition = definition_of(table);
    if (!definition) return std::unexpected(definition.error());
    if (!*definition)
      return fail("Not a journal backup: the table " + std::string(table) + " is missing");
  }
  for (const auto table : kBackupTables) {
    auto definition = definition_of(table);
    if (!definition) return std::unexpected(definition.error());
    if (!*definition) continue;
    if (const auto at = definition_departure(table, **definition)) {
      // Where it departs, on one line.
      std::string near;
      for (const char c : std::string_view(**definition).substr(*at, 40)) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!space || (!near.empty() && near.back() != ' ')) near += space ? ' ' : c;
      }
      if (!near.empty() && near.back() == ' ') near.pop_back();
      return fail("Not a journal backup: the table " + std::string(table) +
                  " is not defined as the journal's" +
                  (near.empty() ? "" : ", from \"" + near + "\""));
    }
  }
  return ok();
}

// What start-up would find wrong with the restored journal, before it replaces the real one.
Result<void> check_restored(Connection& conn) {
  auto integrity = conn.prepare("PRAGMA integrity_check(1)");
  if (!integrity) return std::unexpected(integrity.error());
  auto row = integrity->step();
  if (!row) return std::unexpected(row.error());
  if (*row && integrity->column_text(0) != "ok")
    return fail("The restored journal is damaged: " + integrity->column_text(0));

  auto orphans = conn.prepare("PRAGMA foreign_key_check");
  if (!orphans) return std::unexpected(orphans.error());
  row = orphans->step();
  if (!row) return std::unexpected(row.error());
  if (*row)
    return fail("Not a journal backup: a row of " + orphans->column_text(0) +
                " refers to a missing " + orphans->column_text(2));
  return ok();
}

// Builds the restored journal in `staging`: the script, the checks, then start-up's migrations.
Result<void> build_restored(const std::string& staging, std::span<const std::uint8_t> backup) {
  auto conn = open_connection(staging);
  if (!conn) return std::unexpected(conn.error());
  sqlite3* db = conn->get();
  // No writable schema, no shadow-table or page writes, no side effects from schema functions.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // A scratch file: durability would only slow the build down.
  if (auto r = conn->exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"); !r) return r;

  auto transaction = Transaction::begin(*conn, Transaction::Deferred);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto r = run_script(*conn, backup); !r) return r;
  if (auto r = check_journal_tables(*conn); !r) return r;
  if (auto r = migrate_journal(*conn); !r) return r;
  if (auto r = transaction->commit(); !r) return r;
  return check_restored(*conn);
}

// The columns of one of the journal's tables, as a list for INSERT and SELECT.
Result<std::string> column_list(Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("SELECT name FROM pragma_table_info(?, 'main')");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto r = stmt->bind(1, table); !r) return std::unexpected(r.error());
  std::string columns;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return columns;
    columns += (columns.empty() ? "\"" : ", \"") + stmt->column_text(0) + "\"";
  }
}

// Replaces the journal's four tables with the restored ones in one transaction: other connections
// see the old journal or the new one, never a mix. The tables get this program's definitions and
// indexes; settings stay.
Result<void> replace_journal_tables(const std::string& db_path, const std::string& staging) {
  auto conn = open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  {
    auto attach = conn->prepare("ATTACH DATABASE ? AS restored");
    if (!attach) return std::unexpected(attach.error());
    if (auto r = attach->bind(1, staging); !r) return r;
    if (auto r = attach->run(); !r) return r;
  }
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  // Tables that refer to users go before it: foreign keys are enforced.
  for (const char* drop :
       {"DROP TABLE IF EXISTS main.sync_meta", "DROP TABLE IF EXISTS main.todos",
        "DROP TABLE IF EXISTS main.daily_entries", "DROP TABLE IF EXISTS main.users"})
    if (auto r = conn->exec(drop); !r) return r;
  if (auto r = conn->exec(kSchemaSql); !r) return r;
  // The sync records this device applied were applied to the journal being replaced: a sync pass
  // must bring the restored one up to date from all of them again.
  if (auto r = conn->exec("DELETE FROM main.sync_applied_records"); !r) return r;
  for (const auto table : kBackupTables) {
    auto columns = column_list(*conn, table);
    if (!columns) return std::unexpected(columns.error());
    const std::string name(table);
    if (auto r = conn->exec("INSERT INTO main." + name + " (" + *columns + ") SELECT " + *columns +
                            " FROM restored." + name);
        !r)
      return r;
  }
  return transaction->commit();
}

}  // namespace

Result<std::vector<std::uint8_t>> export_database(const std::string& db_path) {
  auto conn = open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  // One read transaction: a save committed while we dump can't land in one table and not another.
  auto transaction = Transaction::begin(*conn, Transaction::Deferred);
  if (!transaction) return std::unexpected(transaction.error());
  std::string dump;
  for (const auto table : kBackupTables)
    if (auto r = dump_table(*conn, table, dump); !r) return std::unexpected(r.error());
  if (auto r = transaction->commit(); !r) return std::unexpected(r.error());
  return util::gzip_compress(dump);
}

Result<void> import_database(const std::string& db_path, std::span<const std::uint8_t> backup) {
  // The backup becomes a whole journal of its own first, checked and migrated as start-up would;
  // only then does it replace the journal's tables. Any failure before leaves the journal as it
  // was.
  auto staging = StagingFile::create(db_path);
  if (!staging) return std::unexpected(staging.error());
  if (auto r = build_restored(staging->path(), backup); !r) return r;
  return replace_journal_tables(db_path, staging->path());
}

Result<SealedBackup> export_database_encrypted(const std::string& db_path,
                                               std::string_view passphrase) {
  auto plain = export_database(db_path);
  if (!plain) return fail("Database export failed: " + plain.error().message);

  std::array<std::uint8_t, util::kSaltBytes> salt{};
  util::random_bytes(salt.data(), salt.size());
  auto key = util::derive_key(passphrase, salt);
  if (!key) return fail("Encryption failed: " + key.error().message);
  auto payload = util::seal(key->bytes(), *plain);
  if (!payload) return std::unexpected(payload.error());
  return SealedBackup{std::move(*payload), util::base64_encode(salt)};
}

Result<void> import_database_encrypted(const std::string& db_path,
                                       std::span<const std::uint8_t> payload,
                                       std::string_view passphrase, std::string_view salt) {
  auto salt_bytes = util::base64_decode(salt);
  if (!salt_bytes) return fail("Invalid salt: " + salt_bytes.error().message);
  auto key = util::derive_key(passphrase, *salt_bytes);
  if (!key) return fail("Decryption failed: " + key.error().message);
  auto plain = util::open_sealed(key->bytes(), payload);
  if (!plain) return std::unexpected(plain.error());
  if (auto r = import_database(db_path, *plain); !r)
    return fail("Database import failed: " + r.error().message);
  return ok();
}

std::vector<std::uint8_t> encrypted_backup_file(const SealedBackup& sealed,
                                                const std::string& timestamp) {
  const util::Json metadata = {{"salt", sealed.salt}, {"timestamp", timestamp}, {"version", 1}};
  const std::string line = util::dump(metadata);
  std::vector<std::uint8_t> file;
  file.reserve(line.size() + 1 + sealed.payload.size());
  file.insert(file.end(), line.begin(), line.end());
  file.push_back('\n');
  file.insert(file.end(), sealed.payload.begin(), sealed.payload.end());
  return file;
}

std::expected<EncryptedBackupParts, BackupFileError> split_encrypted_backup(
    std::span<const std::uint8_t> file) {
  const auto newline = std::find(file.begin(), file.end(), std::uint8_t{'\n'});
  if (newline == file.end())
    return std::unexpected(BackupFileError{BackupFileFault::NoMetadata, ""});
  const auto line_size = static_cast<std::size_t>(newline - file.begin());
  auto metadata =
      util::parse(std::string_view(reinterpret_cast<const char*>(file.data()), line_size));
  if (!metadata)
    return std::unexpected(
        BackupFileError{BackupFileFault::InvalidMetadata, metadata.error().message});
  if (!metadata->is_object() || !metadata->contains("salt") || !(*metadata)["salt"].is_string())
    return std::unexpected(BackupFileError{BackupFileFault::NoSalt, ""});
  return EncryptedBackupParts{(*metadata)["salt"].get<std::string>(), file.subspan(line_size + 1)};
}

}  // namespace journaling_app::db
