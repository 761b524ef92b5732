#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "util/result.h"

// Typed reads of result columns, shared by the journal's record mappings.
namespace journaling_app::db {

// What a read that expects exactly one row answers when it finds none.
inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";
Error no_rows_error();

// Reads one column into a field of its type. A value of another storage class is a conversion
// error naming the column; only another writer (a sync change, a restored backup) can store one.
Result<void> read_column(const Statement& stmt, int column, std::string& out);
Result<void> read_column(const Statement& stmt, int column, std::optional<std::string>& out);
Result<void> read_column(const Statement& stmt, int column, std::int32_t& out);

// Reads columns 0, 1, 2, ... into the fields in order; the first failure stops.
template <typename... Fields>
Result<void> read_columns(const Statement& stmt, Fields&... fields) {
  Result<void> result = ok();
  int column = 0;
  (void)((result = read_column(stmt, column++, fields), result.has_value()) && ...);
  return result;
}

// Prepares a statement and binds the values to its parameters 1, 2, 3, ... in order.
template <typename... Values>
Result<Statement> prepare_bound(Connection& conn, std::string_view sql, const Values&... values) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return stmt;
  Result<void> bound = ok();
  int index = 1;
  (void)((bound = stmt->bind(index++, values), bound.has_value()) && ...);
  if (!bound) return std::unexpected(bound.error());
  return stmt;
}

// Steps the statement to its end, mapping every row; the first row that cannot be mapped fails the
// whole read, so no partial list is ever answered.
template <typename Map>
auto collect_rows(Statement& stmt, Map map)
    -> Result<std::vector<typename decltype(map(stmt))::value_type>> {
  std::vector<typename decltype(map(stmt))::value_type> rows;
  for (;;) {
    auto step = stmt.step();
    if (!step) return std::unexpected(step.error());
    if (!*step) return rows;
    auto row = map(std::as_const(stmt));
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
}

// The first row, mapped; no row at all is the no-rows error.
template <typename Map>
auto single_row(Statement& stmt, Map map) -> decltype(map(stmt)) {
  auto step = stmt.step();
  if (!step) return std::unexpected(step.error());
  if (!*step) return std::unexpected(no_rows_error());
  return map(std::as_const(stmt));
}

}  // namespace journaling_app::db
