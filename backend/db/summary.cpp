#include "db/summary.h"

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "db/json_text.h"
#include "db/rows.h"

namespace journaling_app::db {

namespace {

// True when the stored text is a JSON array of strings with at least one element. Anything else,
// NULL and unreadable text included, counts as an empty list and never fails the summary.
bool has_items(const std::optional<std::string>& stored) {
  if (!stored) return false;
  // The last argument turns exceptions off: malformed text comes back as a discarded value, which
  // the next line treats as an empty list.
  const auto parsed = util::Json::parse(*stored, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array() || parsed.empty()) return false;
  // One element of another type rejects the whole list, so ["a",1] gives false, whereas [""] gives
  // true because the strings' contents aren't looked at.
  for (const auto& item : parsed)
    if (!item.is_string()) return false;
  return true;
}

struct SummaryRow {
  std::string date;
  std::optional<std::string> gratitudes;
  std::optional<std::string> memory;
  std::optional<std::string> accomplishments;
};

Result<std::vector<SummaryRow>> read_month_entries(Connection& conn, const std::string& first,
                                                   const std::string& last) {
  auto stmt = prepare_bound(
      conn,
      "SELECT date, gratitudes, memory, accomplishments FROM daily_entries "
      "WHERE userId = ? AND date BETWEEN ? AND ? AND deletedAt IS NULL ORDER BY date ASC",
      LOCAL_USER_ID, first, last);
  if (!stmt) return std::unexpected(stmt.error());
  return collect_rows(*stmt, [](const Statement& row) -> Result<SummaryRow> {
    SummaryRow out;
    // Fields are filled by position, so their order here must match the SELECT list above.
    if (auto r = read_columns(row, out.date, out.gratitudes, out.memory, out.accomplishments); !r)
      return std::unexpected(r.error());
    return out;
  });
}

Result<std::map<std::string, std::int32_t>> count_month_todos(Connection& conn,
                                                              const std::string& first,
                                                              const std::string& last) {
  auto stmt =
      prepare_bound(conn,
                    "SELECT date, COUNT(1) FROM todos "
                    "WHERE userId = ? AND date BETWEEN ? AND ? AND deletedAt IS NULL GROUP BY date",
                    LOCAL_USER_ID, first, last);
  if (!stmt) return std::unexpected(stmt.error());
  auto rows =
      collect_rows(*stmt, [](const Statement& row) -> Result<std::pair<std::string, std::int32_t>> {
        std::pair<std::string, std::int32_t> out;
        if (auto r = read_columns(row, out.first, out.second); !r)
          return std::unexpected(r.error());
        return out;
      });
  if (!rows) return std::unexpected(rows.error());
  return std::map<std::string, std::int32_t>(std::make_move_iterator(rows->begin()),
                                             std::make_move_iterator(rows->end()));
}

// Live entries (optionally of a date range) newest first, each handed to `visit` with its day's
// live todos. The todos come from one query on the same connection rather than one connection per
// entry: the answer is the same (only todos of the listed days are read), and a ten-year journal
// reads in one pass. One entry is held at a time, its strings reused from row to row.
// `range_clause` limits the days further, binding `range` from parameter 2.
template <typename... Values>
Result<void> visit_entries_with_todos(const std::string& path, const EntryVisitor& visit,
                                      std::string_view range_clause, const Values&... range) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  // Both queries share this condition so that they cover the same days. The clause is pasted in
  // directly before AND, so it must be empty or end in a space. For a range the result reads:
  // userId = ?1 AND date >= ?2 AND date <= ?3 AND deletedAt IS NULL.
  const std::string listed_days =
      "userId = ?1 " + std::string(range_clause) + "AND deletedAt IS NULL";

  auto entry_stmt = prepare_bound(
      *conn, std::string(kEntrySelect) + "WHERE " + listed_days + " ORDER BY date DESC",
      LOCAL_USER_ID, range...);
  if (!entry_stmt) return std::unexpected(entry_stmt.error());
  // The numbered parameters appear in the outer query and again in the subquery, yet each is bound
  // once; plain question marks would need a value for every occurrence.
  auto todo_stmt = prepare_bound(*conn,
                                 std::string(kTodoSelect) +
                                     "WHERE userId = ?1 AND deletedAt IS NULL AND date IN "
                                     "(SELECT date FROM daily_entries WHERE " +
                                     listed_days + ") ORDER BY createdAt ASC",
                                 LOCAL_USER_ID, range...);
  if (!todo_stmt) return std::unexpected(todo_stmt.error());

  auto todos = collect_todos(*todo_stmt);
  if (!todos) return std::unexpected(todos.error());
  std::unordered_map<std::string, std::vector<Todo>> todos_by_day;
  for (auto& todo : *todos) todos_by_day[todo.date].push_back(std::move(todo));

  // The entry is filled in at the start because the loop dereferences it and overwrites its fields
  // for each row.
  EntryWithProgress day{DailyEntry{}, {}, {}};
  for (;;) {
    auto step = entry_stmt->step();
    if (!step) return std::unexpected(step.error());
    if (!*step) return ok();
    auto& entry = *day.entry;
    // The order must follow the columns of kEntrySelect, as values are assigned by position. Each
    // optional field is reset on NULL, so nothing of the previous day remains.
    if (auto r = read_columns(*entry_stmt, entry.id, entry.userId, entry.date, entry.gratitudes,
                              entry.memory, entry.accomplishments, entry.journal, entry.createdAt,
                              entry.updatedAt, entry.deletedAt);
        !r)
      return std::unexpected(r.error());
    // A day has at most one entry (unique per user and date), so its todos are handed out once.
    day.todos.clear();
    if (auto it = todos_by_day.find(entry.date); it != todos_by_day.end())
      day.todos = std::move(it->second);
    visit(day);
  }
}

// Turns a visiting read into a list. Each day is copied because the reader reuses its record, and
// an error discards the days gathered so far, so the caller gets a full list or none.
Result<std::vector<EntryWithProgress>> collect_days(
    const std::function<Result<void>(const EntryVisitor&)>& read) {
  std::vector<EntryWithProgress> days;
  auto r = read([&](const EntryWithProgress& day) { days.push_back(day); });
  if (!r) return std::unexpected(r.error());
  return days;
}

}  // namespace

void append_json_value(std::string& out, const MonthSummaryItem& item) {
  // Keys must stay in sorted order when one is added: hasGoalProgress precedes hasGratitude
  // because 'o' sorts before 'r'. The temporary writes the closing brace at the end of this
  // statement.
  JsonObject(out)
      .member("date", item.date)
      .member("hasAccomplishment", item.hasAccomplishment)
      .member("hasEntry", item.hasEntry)
      .member("hasGoalProgress", item.hasGoalProgress)
      .member("hasGratitude", item.hasGratitude)
      .member("hasMemory", item.hasMemory)
      .member("hasTodos", item.hasTodos);
}

Result<std::vector<MonthSummaryItem>> get_month_summary(const std::string& path,
                                                        const std::string& month) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  // The bounds are compared as text, so month must have the form of the stored dates: "2024-02"
  // gives "2024-02-01" to "2024-02-31".
  const std::string first = month + "-01";
  const std::string last = month + "-31";

  auto rows = read_month_entries(*conn, first, last);
  if (!rows) return std::unexpected(rows.error());
  auto counts = count_month_todos(*conn, first, last);
  if (!counts) return std::unexpected(counts.error());

  std::vector<MonthSummaryItem> items;
  items.reserve(rows->size());
  for (const auto& row : *rows) {
    // hasEntry keeps its default of true, since a row exists only for a live entry, and
    // hasGoalProgress keeps its default of false.
    MonthSummaryItem item;
    item.date = row.date;
    item.hasGratitude = has_items(row.gratitudes);
    // Memory is plain text rather than a list, and any value but NULL counts, an empty string
    // included.
    item.hasMemory = row.memory.has_value();
    item.hasAccomplishment = has_items(row.accomplishments);
    const auto count = counts->find(row.date);
    item.hasTodos = count != counts->end() && count->second > 0;
    items.push_back(std::move(item));
  }
  return items;
}

Result<void> visit_entries_for_search(const std::string& path, const EntryVisitor& visit) {
  return visit_entries_with_todos(path, visit, "");
}

Result<void> visit_entries_by_date_range(const std::string& path, const std::string& from,
                                         const std::string& to, const EntryVisitor& visit) {
  // Numbering starts at ?2 because ?1 is the user. When `from` lies after `to`, no day matches and
  // the read succeeds without a visit.
  return visit_entries_with_todos(path, visit, "AND date >= ?2 AND date <= ?3 ", from, to);
}

Result<std::vector<EntryWithProgress>> get_all_entries_for_search(const std::string& path) {
  return collect_days(
      [&](const EntryVisitor& visit) { return visit_entries_for_search(path, visit); });
}

Result<std::vector<EntryWithProgress>> get_entries_by_date_range(const std::string& path,
                                                                 const std::string& from,
                                                                 const std::string& to) {
  // Capturing by reference is enough, as collect_days runs the reader before it returns and
  // doesn't keep it.
  return collect_days([&](const EntryVisitor& visit) {
    return visit_entries_by_date_range(path, from, to, visit);
  });
}

}  // namespace journaling_app::db
