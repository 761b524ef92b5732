#include "db/backup.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "db/connection.h"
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

// Runs the script statement by statement under the restore authorizer.
Result<void> run_script(Connection& conn, const std::string& script) {
  sqlite3* db = conn.get();
  sqlite3_set_authorizer(db, restore_authorizer, nullptr);
  const char* sql = script.c_str();  // NUL-terminated: SQLite parses in place, no copy
  Result<void> result = ok();
  while (*sql != '\0') {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, &tail) != SQLITE_OK) {
      result = std::unexpected(last_error(db));
      break;
    }
    Statement stmt(db, raw);
    sql = tail;
    if (raw == nullptr) continue;  // only white space or a comment
    if (result = stmt.run(); !result) break;
  }
  sqlite3_set_authorizer(db, nullptr, nullptr);
  return result;
}

Result<void> require_journal_tables(Connection& conn) {
  auto stmt = conn.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto table : kRequiredTables) {
    if (auto r = stmt->reset(); !r) return r;
    if (auto r = stmt->bind(1, table); !r) return r;
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return fail("Not a journal backup: the table " + std::string(table) + " is missing");
  }
  return ok();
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
  auto script = util::gzip_decompress(backup);
  if (!script) return std::unexpected(script.error());
  if (!util::is_valid_utf8(*script)) return fail("stream did not contain valid UTF-8");
  // SQLite stops reading a script at a NUL byte, which would silently drop everything after it.
  if (script->find('\0') != std::string::npos) return fail("backup script contains a NUL byte");

  auto conn = open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  sqlite3* db = conn->get();
  // No writable schema, no shadow-table or page writes, no side effects from schema functions.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  // Any failure before the commit rolls everything back: the journal is as it was.
  auto transaction = Transaction::begin(*conn, Transaction::Deferred);
  if (!transaction) return std::unexpected(transaction.error());
  for (const char* drop : {"DROP TABLE IF EXISTS sync_meta", "DROP TABLE IF EXISTS todos",
                           "DROP TABLE IF EXISTS daily_entries", "DROP TABLE IF EXISTS users"})
    if (auto r = conn->exec(drop); !r) return r;
  if (auto r = run_script(*conn, *script); !r) return r;
  return transaction->commit_with(require_journal_tables(*conn));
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
