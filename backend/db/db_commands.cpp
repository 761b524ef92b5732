/*
 * Answers the journal store's commands: each handler takes its arguments from the ipc::Call by
 * name, runs one db:: operation on call.db_path() and wraps the outcome in a reply envelope.
 * db_command_rows() ties the handlers to their command names and parameters. Single records and
 * lists go through answer(), which has the whole result first, while the search and range reads go
 * through answer_days(), which writes each day as it is visited. The handlers keep no state
 * between calls.
 */
#include "db/db_commands.h"

#include <functional>
#include <utility>
#include <vector>

#include "db/backup_commands.h"
#include "db/entries.h"
#include "db/feedback.h"
#include "db/json_text.h"
#include "db/summary.h"
#include "db/todos.h"

namespace journaling_app::commands {

namespace {

// Store errors share one code here, INTERNAL_ERROR: the SQLite result code is dropped and the
// message alone is passed on.
ipc::Reply database_failure(const Error& error) {
  return ipc::envelope_error(ipc::codes::INTERNAL_ERROR, error.message);
}

// The success envelope with the record (or list) as `data`, or the database's failure. The text is
// the one envelope_ok writes, produced without a JSON tree: search answers run to megabytes.
template <typename T>
ipc::Reply answer(const Result<T>& result) {
  if (!result) return database_failure(result.error());
  std::string text = "{\"data\":";
  // The append_json_value overload for T writes the record, so a new answer type needs one of its
  // own.
  db::append_json_value(text, *result);
  text += ",\"success\":true}";
  return ipc::Reply{true, std::move(text)};
}

// The same for the search and range reads, written day by day as the rows come.
ipc::Reply answer_days(const std::function<Result<void>(const db::EntryVisitor&)>& read) {
  std::string text = "{\"data\":[";
  bool first = true;
  // The comma goes before each day but the first: no days give {"data":[],"success":true}, and two
  // days give [A,B] with no trailing comma. The visitor refers to this function's locals, so
  // `read` has to make its calls before it returns.
  auto result = read([&](const db::EntryWithProgress& day) {
    if (!first) text += ',';
    first = false;
    db::append_json_value(text, day);
  });
  // A read can fail after some days were written; the unfinished text is then dropped and the
  // caller gets the error envelope alone.
  if (!result) return database_failure(result.error());
  text += "],\"success\":true}";
  return ipc::Reply{true, std::move(text)};
}

// For a day already stored, a missing list keeps the old one but a missing memory or journal
// clears it, so a caller has to send both texts with each save to keep them.
ipc::Reply entries_upsert(const ipc::Call& call) {
  return answer(
      db::upsert_daily_entry(call.db_path(), call.text("date"), call.optional_texts("gratitudes"),
                             call.optional_text("memory"), call.optional_texts("accomplishments"),
                             call.optional_text("journal")));
}

ipc::Reply entries_get_by_date(const ipc::Call& call) {
  return answer(db::get_entry_by_date(call.db_path(), call.text("date")));
}

ipc::Reply calendar_get_month_summary(const ipc::Call& call) {
  return answer(db::get_month_summary(call.db_path(), call.text("month")));
}

ipc::Reply entries_get_all_for_search(const ipc::Call& call) {
  return answer_days([&](const db::EntryVisitor& visit) {
    return db::visit_entries_for_search(call.db_path(), visit);
  });
}

ipc::Reply entries_get_by_date_range(const ipc::Call& call) {
  return answer_days([&](const db::EntryVisitor& visit) {
    return db::visit_entries_by_date_range(call.db_path(), call.text("startDate"),
                                           call.text("endDate"), visit);
  });
}

ipc::Reply todos_create(const ipc::Call& call) {
  return answer(db::create_todo(call.db_path(), call.text("date"), call.text("title")));
}

ipc::Reply todos_update(const ipc::Call& call) {
  // Filled by field name, since id, title and date are all texts that could trade places unnoticed
  // in a positional call.
  db::UpdateTodoParams params;
  params.id = call.text("id");
  params.title = call.optional_text("title");
  params.completed = call.optional_boolean("completed");
  params.date = call.optional_text("date");
  return answer(db::update_todo(call.db_path(), params));
}

ipc::Reply todos_delete(const ipc::Call& call) {
  auto result = db::delete_todo(call.db_path(), call.text("id"));
  if (!result) return database_failure(result.error());
  // There is no record to send back, so `data` is null on success.
  return ipc::envelope_ok(nullptr);
}

ipc::Reply todos_get_by_date(const ipc::Call& call) {
  return answer(db::get_todos_by_date(call.db_path(), call.text("date")));
}

ipc::Reply todos_get_all_uncompleted(const ipc::Call& call) {
  return answer(db::get_all_uncompleted_todos(call.db_path()));
}

ipc::Reply get_feedback_state(const ipc::Call& call) {
  return answer(db::get_feedback_state(call.db_path()));
}

ipc::Reply set_feedback_state(const ipc::Call& call) {
  auto result = db::set_feedback_state(call.db_path(), call.optional_text("firstUseDate"),
                                       call.optional_boolean("hasPrompted"),
                                       call.optional_boolean("hasResponded"));
  if (!result) return database_failure(result.error());
  // `data` is an empty object here, not the state as written; a caller that wants the state asks
  // get_feedback_state.
  return ipc::envelope_ok(util::Json::object());
}

}  // namespace

std::span<const ipc::CommandSpec> db_command_rows() {
  using namespace ipc::rows;
  // Built once, on the first call, and static because the returned span points into it: a local
  // vector would be gone before the caller read the rows.
  static const std::vector<ipc::CommandSpec> kRows = [] {
    // Names and types have to match what the handlers ask of the Call: kOptional stands on just
    // those parameters that are read through the optional_ getters. Change a handler and its row
    // together.
    std::vector<ipc::CommandSpec> rows = {
        {"entries_upsert",
         {{"date", Text},
          {"gratitudes", TextList, kOptional},
          {"memory", Text, kOptional},
          {"accomplishments", TextList, kOptional},
          {"journal", Text, kOptional}},
         G::DbPath,
         A::Envelope,
         entries_upsert},
        {"entries_get_by_date", {{"date", Text}}, G::DbPath, A::Envelope, entries_get_by_date},
        {"calendar_get_month_summary",
         {{"month", Text}},
         G::DbPath,
         A::Envelope,
         calendar_get_month_summary},
        {"entries_get_all_for_search", {}, G::DbPath, A::Envelope, entries_get_all_for_search},
        {"entries_get_by_date_range",
         {{"startDate", Text}, {"endDate", Text}},
         G::DbPath,
         A::Envelope,
         entries_get_by_date_range},
        {"todos_create", {{"date", Text}, {"title", Text}}, G::DbPath, A::Envelope, todos_create},
        {"todos_update",
         {{"id", Text},
          {"title", Text, kOptional},
          {"completed", Boolean, kOptional},
          {"date", Text, kOptional}},
         G::DbPath,
         A::Envelope,
         todos_update},
        {"todos_delete", {{"id", Text}}, G::DbPath, A::Envelope, todos_delete},
        {"todos_get_by_date", {{"date", Text}}, G::DbPath, A::Envelope, todos_get_by_date},
        {"todos_get_all_uncompleted", {}, G::DbPath, A::Envelope, todos_get_all_uncompleted},
        {"get_feedback_state", {}, G::DbPath, A::Envelope, get_feedback_state},
        {"set_feedback_state",
         {{"firstUseDate", Text, kOptional},
          {"hasPrompted", Boolean, kOptional},
          {"hasResponded", Boolean, kOptional}},
         G::DbPath,
         A::Envelope,
         set_feedback_state},
    };
    const auto backups = backup_command_rows();
    // Copied in, because one span can cover only one contiguous run of rows.
    rows.insert(rows.end(), backups.begin(), backups.end());
    return rows;
  }();
  return kRows;
}

}  // namespace journaling_app::commands
