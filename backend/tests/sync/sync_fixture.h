/*
 * Gives sync tests a journal database, one table of journal and sync commands, and a way to print
 * what the database holds. A test writes rows in plain SQL with stamps it chose, runs commands on
 * them, and compares the answers and the printed rows. HOME can be replaced for the length of a
 * scope when a command depends on it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/db_commands.h"
#include "db/journal_fixture.h"
#include "support/recording_resolver.h"
#include "sync/sync_commands.h"

namespace journaling_app::testing {

// The inserts below file their rows under this user.
inline const std::string kUser(db::LOCAL_USER_ID);

// The journal store's commands and the sync engine's, as one table.
inline std::span<const ipc::CommandSpec> journal_and_sync_rows() {
  // The span returned below does not own its rows, so the joined table is static: it is built
  // once, on the first call, and outlives the callers.
  static const std::vector<ipc::CommandSpec> kRows = [] {
    std::vector<ipc::CommandSpec> all;
    for (auto part : {commands::db_command_rows(), commands::sync_command_rows()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return kRows;
}

// A command's answer text; a rejection as "rejected: " and its text.
inline std::string answer_of(CommandRunner& runner, const std::string& command,
                             const util::Json& args = util::Json::object()) {
  auto answer = runner.call(command, args);
  return answer->resolved() ? answer->text() : "rejected: " + answer->text();
}

// Sets HOME (or unsets it for nullopt) for one test, and puts it back.
class HomeVariable {
 public:
  explicit HomeVariable(const std::optional<std::string>& value) {
    // The old value must be saved before set() overwrites it; an empty saved_ means HOME was
    // unset, and the destructor then unsets it again.
    if (const char* home = std::getenv("HOME")) saved_ = home;
    set(value);
  }
  ~HomeVariable() { set(saved_); }
  // A copy would put HOME back a second time when it dies, perhaps while the first is still in
  // use.
  HomeVariable(const HomeVariable&) = delete;
  HomeVariable& operator=(const HomeVariable&) = delete;

 private:
  // The environment belongs to the whole process, so nested objects must end in reverse order for
  // the first value to return.
  static void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv("HOME", value->c_str(), 1);
    else
      ::unsetenv("HOME");
  }

  std::optional<std::string> saved_;
};

// A journal with rows written straight in SQL, so every stamp is known.
class SyncTest : public JournalTest {
 protected:
  SyncTest() : JournalTest(journal_and_sync_rows()) {}

  // NULL where a value is empty.
  static std::string sql_value(const std::string& value) {
    // An empty text therefore cannot be stored through these helpers; a default deleted argument
    // gives a row that is not deleted.
    if (value.empty()) return "NULL";
    std::string quoted = "'";
    // A quote inside the value is doubled, as SQL wants: it's becomes 'it''s'.
    for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }

  void insert_entry(const std::string& id, const std::string& date, const std::string& journal,
                    const std::string& updated, const std::string& deleted = "",
                    const std::string& created = "2025-01-01T00:00:00+00:00") {
    sql("INSERT INTO daily_entries (id, userId, date, journal, createdAt, updatedAt, deletedAt) "
        "VALUES (" +
        sql_value(id) + ", '" + kUser + "', " + sql_value(date) + ", " + sql_value(journal) + ", " +
        sql_value(created) + ", " + sql_value(updated) + ", " + sql_value(deleted) + ")");
  }
  // Date, createdAt and completed = 1 are fixed; tests vary the id, title and stamps.
  void insert_todo(const std::string& id, const std::string& title, const std::string& updated,
                   const std::string& deleted = "") {
    sql("INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt, deletedAt) "
        "VALUES (" +
        sql_value(id) + ", '" + kUser + "', '2025-01-01', " + sql_value(title) +
        ", 1, '2025-01-01T00:00:00+00:00', " + sql_value(updated) + ", " + sql_value(deleted) +
        ")");
  }

  // Every row of the journal's synced tables and sync_meta, one line each, in id order.
  std::string rows() {
    std::string out;
    // Reads through a connection of its own, so it shows what has been committed and not another
    // connection's open transaction.
    auto conn = db::open_connection(path);
    for (const char* select :
         {"SELECT id, userId, date, gratitudes, memory, accomplishments, journal, createdAt, "
          "updatedAt, deletedAt FROM daily_entries ORDER BY id",
          "SELECT id, userId, date, title, completed, createdAt, updatedAt, deletedAt FROM todos "
          "ORDER BY id",
          "SELECT deviceId, lastSyncedAt FROM sync_meta ORDER BY deviceId"}) {
      auto stmt = conn->prepare(select);
      EXPECT_TRUE(stmt);
      while (auto row = stmt->step()) {
        // The loop's condition asks whether the step succeeded, this line whether it gave a row;
        // no row means the end of the table.
        if (!*row) break;
        // NULL prints as <null> and an empty text as nothing before the bar, so the two stay apart
        // in a comparison.
        for (int i = 0; i < stmt->column_count(); ++i)
          out += (stmt->column_is_null(i) ? "<null>" : stmt->column_text(i)) + "|";
        out += "\n";
      }
      // Closes a table's part even when it has no rows, so rows cannot seem to move between
      // tables.
      out += "--\n";
    }
    return out;
  }
};

}  // namespace journaling_app::testing
