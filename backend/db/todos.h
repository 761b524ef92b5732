#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "util/result.h"

namespace journaling_app::db {

// One todo of a day, as every read of the journal store hands it out.
struct Todo {
  std::string id;
  std::string userId;
  std::string date;
  std::string title;
  std::int32_t completed = 0;  // 0 open, 1 done; crosses the wire as the integer
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
};

// A partial update: a field left empty keeps its stored value.
struct UpdateTodoParams {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> date;
  std::optional<bool> completed;
};

// Keys sorted; `deletedAt` null while live.
void append_json_value(std::string& out, const Todo& todo);

// The todo columns in table order, the form every todo read selects and todo_from_row maps.
inline constexpr std::string_view kTodoSelect =
    "SELECT id, userId, date, title, completed, createdAt, updatedAt, deletedAt FROM todos ";

Result<Todo> todo_from_row(const Statement& stmt);
// Steps the statement to its end; the first row that cannot be mapped fails the whole read.
Result<std::vector<Todo>> collect_todos(Statement& stmt);

// The day's live todos, oldest first, on an open connection.
Result<std::vector<Todo>> read_todos_by_date(Connection& conn, const std::string& date);

Result<Todo> create_todo(const std::string& path, const std::string& date,
                         const std::string& title);
// Matches by id alone, so a deleted todo is changed and answered too. Update and delete stamp
// later than the stored row (util::save_stamp).
Result<Todo> update_todo(const std::string& path, const UpdateTodoParams& params);
// Soft delete: stamps `deletedAt`, the row stays for sync to carry the mark.
Result<void> delete_todo(const std::string& path, const std::string& id);
Result<std::vector<Todo>> get_todos_by_date(const std::string& path, const std::string& date);
Result<std::vector<Todo>> get_all_uncompleted_todos(const std::string& path);

}  // namespace journaling_app::db
