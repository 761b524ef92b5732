#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

// The library's handles; only the sources that talk to SQLite include its header.
struct sqlite3;
struct sqlite3_stmt;

namespace journaling_app::db {

// Owner of every row the journal store writes.
inline constexpr std::string_view LOCAL_USER_ID = "00000000-0000-0000-0000-000000000001";

// The library's error of a connection: its message and extended result code.
Error last_error(sqlite3* db);

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as SQLite numbers them.
  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Result<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Result<void> bind(int index, const std::optional<std::string>& text);
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind_null(int index);

  // Steps once: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to completion, for statements that return no rows.
  Result<void> run();
  Result<void> reset();

  int column_count() const;
  bool column_is_null(int column) const;
  std::string column_text(int column) const;  // "" for NULL
  std::optional<std::string> column_optional_text(int column) const;
  std::int64_t column_int(int column) const;

  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One open connection, closed when it goes out of scope. Connections live for one operation and
// never change threads.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* get() const { return db_; }

  // Runs one or more statements; the first failure stops the batch.
  Result<void> exec(const std::string& sql);
  Result<Statement> prepare(std::string_view sql);

 private:
  sqlite3* db_ = nullptr;
};

// A transaction on an open connection, rolled back when it goes out of scope uncommitted.
// Immediate takes the write lock at its start, so what a writer read can't change before it writes;
// deferred takes locks as statements need them, for a read that sees one state of the journal.
class Transaction {
 public:
  enum Mode { Deferred, Immediate };

  static Result<Transaction> begin(Connection& conn, Mode mode);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // After a failed commit the transaction is still open and is rolled back at the end of scope.
  Result<void> commit();

  // Commits when `result` holds a value, and answers it; a failure (its own or the commit's)
  // leaves the transaction to be rolled back.
  template <typename T>
  Result<T> commit_with(Result<T> result) {
    if (!result) return result;
    if (auto r = commit(); !r) return std::unexpected(r.error());
    return result;
  }

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}

  Connection* conn_;  // null once committed or moved from
};

// Opens (creating when missing) the database file: extended result codes, 5 s busy timeout,
// foreign keys enforced.
Result<Connection> open_connection(const std::string& path);

}  // namespace journaling_app::db
