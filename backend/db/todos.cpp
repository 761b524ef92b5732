#include "db/todos.h"

#include "db/json_text.h"
#include "db/rows.h"
#include "util/time.h"
#include "util/uuid.h"

namespace journaling_app::db {

namespace {

Result<Todo> read_todo_by_id(Connection& conn, const std::string& id) {
  auto stmt = prepare_bound(conn, std::string(kTodoSelect) + "WHERE id = ?", id);
  if (!stmt) return std::unexpected(stmt.error());
  return single_row(*stmt, todo_from_row);
}

// The stamp of a change to the todo: later than its stored one, so the change wins wherever the
// two versions meet (see util::save_stamp).
Result<std::string> change_stamp(Connection& conn, const std::string& id) {
  // Must run in the same transaction as the UPDATE that uses the stamp; otherwise another writer
  // could store a later updatedAt in between, and the change would no longer be the newest.
  auto stmt = prepare_bound(conn, "SELECT updatedAt FROM todos WHERE id = ?", id);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  // With no row, or a NULL stamp, there is nothing to be later than. The missing id is not
  // reported here: the UPDATE that follows simply matches no row.
  if (!*row || stmt->column_is_null(0)) return util::save_stamp(std::nullopt);
  return util::save_stamp(stmt->column_text(0));
}

// Live todos of the local user matching `where` (which binds from parameter 2), oldest first.
template <typename... Values>
Result<std::vector<Todo>> read_live_todos(Connection& conn, std::string_view where,
                                          const Values&... values) {
  auto stmt = prepare_bound(conn,
                            std::string(kTodoSelect) + "WHERE userId = ? " + std::string(where) +
                                " AND deletedAt IS NULL ORDER BY createdAt ASC",
                            LOCAL_USER_ID, values...);
  if (!stmt) return std::unexpected(stmt.error());
  return collect_todos(*stmt);
}

}  // namespace

void append_json_value(std::string& out, const Todo& todo) {
  JsonObject(out)
      .member("completed", todo.completed)
      .member("createdAt", todo.createdAt)
      .member("date", todo.date)
      .member("deletedAt", todo.deletedAt)
      .member("id", todo.id)
      .member("title", todo.title)
      .member("updatedAt", todo.updatedAt)
      .member("userId", todo.userId);
}

// Columns are mapped by position, so this list must keep the order of kTodoSelect; a column added
// or moved there has to change here too.
Result<Todo> todo_from_row(const Statement& stmt) {
  Todo todo;
  if (auto r = read_columns(stmt, todo.id, todo.userId, todo.date, todo.title, todo.completed,
                            todo.createdAt, todo.updatedAt, todo.deletedAt);
      !r)
    return std::unexpected(r.error());
  return todo;
}

Result<std::vector<Todo>> collect_todos(Statement& stmt) {
  return collect_rows(stmt, todo_from_row);
}

Result<std::vector<Todo>> read_todos_by_date(Connection& conn, const std::string& date) {
  return read_live_todos(conn, "AND date = ?", date);
}

Result<Todo> create_todo(const std::string& path, const std::string& date,
                         const std::string& title) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  const std::string stamp = util::now_timestamp();
  const std::string id = util::new_uuid();

  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  auto stmt = prepare_bound(*conn,
                            "INSERT INTO todos (id, userId, date, title, completed, createdAt, "
                            "updatedAt) VALUES (?, ?, ?, ?, 0, ?, ?)",
                            id, LOCAL_USER_ID, date, title, stamp, stamp);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  // The read is an argument and so runs before the commit, still under the write lock: the answer
  // is the row as this call stored it.
  return transaction->commit_with(read_todo_by_id(*conn, id));
}

Result<Todo> update_todo(const std::string& path, const UpdateTodoParams& params) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());

  // Assignments and their values side by side, in a fixed order; the id binds last.
  std::string sql = "UPDATE todos SET updatedAt = ?";
  // With title and date given but not completed, the text becomes "SET updatedAt = ?, title = ?,
  // date = ? WHERE id = ?", bound as 1 stamp, 2 title, 3 date, 4 id. With no field given the row
  // still gets a new updatedAt.
  if (params.title) sql += ", title = ?";
  if (params.completed) sql += ", completed = ?";
  if (params.date) sql += ", date = ?";
  sql += " WHERE id = ?";

  // Immediate takes the write lock before the stamp is read. A transaction that began as a reader
  // could find another writer ahead of it when it came to the UPDATE.
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  auto stamp = change_stamp(*conn, params.id);
  if (!stamp) return std::unexpected(stamp.error());
  auto stmt = conn->prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  // These tests must mirror the order of the ifs that built the SQL, because `index` advances only
  // for fields that are present. After a failed bind the remaining ones are skipped and the first
  // error is kept.
  Result<void> bound = stmt->bind(index++, *stamp);
  if (bound && params.title) bound = stmt->bind(index++, *params.title);
  if (bound && params.completed)
    bound = stmt->bind(index++, std::int64_t{*params.completed ? 1 : 0});
  if (bound && params.date) bound = stmt->bind(index++, *params.date);
  if (bound) bound = stmt->bind(index, params.id);
  if (!bound) return std::unexpected(bound.error());
  if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  return transaction->commit_with(read_todo_by_id(*conn, params.id));
}

Result<void> delete_todo(const std::string& path, const std::string& id) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  auto stamp = change_stamp(*conn, id);
  if (!stamp) return std::unexpected(stamp.error());
  auto stmt = prepare_bound(
      *conn, "UPDATE todos SET deletedAt = ?, updatedAt = ? WHERE id = ? AND userId = ?", *stamp,
      *stamp, id, LOCAL_USER_ID);
  if (!stmt) return std::unexpected(stmt.error());
  return transaction->commit_with(stmt->run());
}

Result<std::vector<Todo>> get_todos_by_date(const std::string& path, const std::string& date) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  return read_todos_by_date(*conn, date);
}

Result<std::vector<Todo>> get_all_uncompleted_todos(const std::string& path) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  // Covers all days; the extra condition has no placeholder, so no further value is passed.
  return read_live_todos(conn.value(), "AND completed = 0");
}

}  // namespace journaling_app::db
