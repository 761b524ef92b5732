/*
 * Wraps SQLite's C handles in move-only owners and turns its return codes into Result values.
 * open_connection gives a Connection, which prepares Statements and on which Transaction::begin
 * starts a transaction. Most errors are read back from the connection, so they are collected right
 * after the call that failed, before another call replaces them. A Transaction keeps a pointer to
 * its Connection, which must therefore outlive it and not be moved meanwhile.
 */
#include "db/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <utility>

namespace journaling_app::db {

Error last_error(sqlite3* db) {
  if (db == nullptr) return Error{"out of memory", SQLITE_NOMEM};
  return Error{sqlite3_errmsg(db), sqlite3_extended_errcode(db)};
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so a caller may bind a temporary
// that is gone before step().
Result<void> Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    return std::unexpected(last_error(db_));
  return ok();
}

Result<void> Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return std::unexpected(last_error(db_));
  return ok();
}

Result<void> Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return std::unexpected(last_error(db_));
  return ok();
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(last_error(db_));
}

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return ok();
  }
}

// sqlite3_reset repeats the error of a failed last step, so an error here needn't be a new one; on
// that way out the bindings stay.
Result<void> Statement::reset() {
  if (sqlite3_reset(stmt_) != SQLITE_OK) return std::unexpected(last_error(db_));
  sqlite3_clear_bindings(stmt_);
  return ok();
}

int Statement::column_count() const {
  return sqlite3_column_count(stmt_);
}

bool Statement::column_is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::column_text(int column) const {
  // The text is fetched before its length: the first call may convert the value to UTF-8, and
  // sqlite3_column_bytes then counts the converted bytes. Using the length also keeps text with a
  // NUL byte inside whole.
  const auto* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::column_optional_text(int column) const {
  if (column_is_null(column)) return std::nullopt;
  return column_text(column);
}

std::int64_t Statement::column_int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// sqlite3_close_v2 puts off the real close while statements are unfinalized, so a Statement
// destroyed after its Connection can still finalize its handle.
Connection::~Connection() {
  sqlite3_close_v2(db_);
}

Result<void> Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return ok();
  Error error{message != nullptr ? message : sqlite3_errstr(rc), sqlite3_extended_errcode(db_)};
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so `sql` needs no terminator. Text after the first statement is ignored,
  // since no tail pointer is asked for.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK)
    return std::unexpected(last_error(db_));
  return Statement(db_, stmt);
}

namespace {

// The journal holds private writing: a file we create is readable by its owner only. SQLite gives
// its -wal and -shm files the same mode as the database file.
void create_private_file_if_missing(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
  // O_EXCL leaves an existing file and its mode alone. This has to run before SQLite opens the
  // path, or SQLite would create the file with its own default mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<Connection> open_connection(const std::string& path) {
  create_private_file_if_missing(path);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      path.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before rc is looked at: SQLite usually hands out a handle even when opening fails, and
  // that handle has to be closed too.
  Connection conn(raw);
  if (rc != SQLITE_OK) {
    Error error = raw != nullptr ? last_error(raw) : Error{sqlite3_errstr(rc), rc};
    return std::unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  // Debian's library is built without foreign keys on by default.
  if (auto r = conn.exec("PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());
  return conn;
}

Result<Transaction> Transaction::begin(Connection& conn, Mode mode) {
  if (auto r = conn.exec(mode == Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"); !r)
    return std::unexpected(r.error());
  return Transaction(conn);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // Fails harmlessly when SQLite has already rolled back on its own (a full disk, an I/O error).
  if (conn_ != nullptr) (void)conn_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
  auto r = conn_->exec("COMMIT");
  // Cleared on success only, so that a failed COMMIT leaves the destructor its ROLLBACK. After a
  // success there is no connection left for a second commit().
  if (r) conn_ = nullptr;
  return r;
}

}  // namespace journaling_app::db
