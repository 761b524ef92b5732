/*
 * Moves column values of the current row into C++ fields, refusing a value whose storage class
 * doesn't fit instead of letting SQLite convert it. Each reader checks the class first and reads
 * the value after, and leaves the field untouched on failure. Errors carry the column's index and
 * name along with an SQLite code, and the templates in the header pass them up unchanged.
 */
#include "db/rows.h"

#include <sqlite3.h>

#include <limits>

namespace journaling_app::db {

namespace {

const char* storage_class(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

std::string column_label(const Statement& stmt, int column) {
  const char* name = sqlite3_column_name(stmt.get(), column);
  return "at index: " + std::to_string(column) + ", name: " + (name != nullptr ? name : "?");
}

std::unexpected<Error> wrong_type(const Statement& stmt, int column) {
  return fail(std::string("Invalid column type ") +
                  storage_class(sqlite3_column_type(stmt.get(), column)) + " " +
                  column_label(stmt, column),
              SQLITE_MISMATCH);
}

}  // namespace

Error no_rows_error() {
  return Error{std::string(kNoRowsMessage), SQLITE_DONE};
}

Result<void> read_column(const Statement& stmt, int column, std::string& out) {
  // The class is asked for before the text is fetched, since SQLite would turn the integer 5 into
  // "5" on request and the mismatch would go unnoticed.
  if (sqlite3_column_type(stmt.get(), column) != SQLITE_TEXT) return wrong_type(stmt, column);
  out = stmt.column_text(column);
  return ok();
}

Result<void> read_column(const Statement& stmt, int column, std::optional<std::string>& out) {
  const int type = sqlite3_column_type(stmt.get(), column);
  if (type == SQLITE_NULL) {
    // Resetting matters when a caller reuses its record from row to row: a NULL must clear the
    // previous row's text.
    out.reset();
    return ok();
  }
  if (type != SQLITE_TEXT) return wrong_type(stmt, column);
  out = stmt.column_text(column);
  return ok();
}

Result<void> read_column(const Statement& stmt, int column, std::int32_t& out) {
  if (sqlite3_column_type(stmt.get(), column) != SQLITE_INTEGER) return wrong_type(stmt, column);
  const std::int64_t value = stmt.column_int(column);
  // SQLite integers have 64 bits, so 2147483648 is reported as out of range here instead of
  // wrapping to a negative number in the cast.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return fail("Integral value out of range " + column_label(stmt, column) +
                    ", value: " + std::to_string(value),
                SQLITE_RANGE);
  out = static_cast<std::int32_t>(value);
  return ok();
}

}  // namespace journaling_app::db
