#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "db/connection.h"
#include "db/db_commands.h"
#include "db/schema.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "util/json.h"

namespace journaling_app::testing {

// A fresh, initialised journal in a temp folder, with the real commands wired to it.
class JournalTest : public ::testing::Test {
 protected:
  // The journal store's commands, or the rows of a module whose commands work on the journal.
  explicit JournalTest(std::span<const ipc::CommandSpec> rows = commands::db_command_rows())
      : runner(rows, ManagedState{path, AppState{path, dir.path().string()}}) {}

  void SetUp() override { ASSERT_TRUE(db::init_database(path)); }

  // Runs a command and answers its resolved text parsed.
  util::Json call(const std::string& command, const util::Json& args = util::Json::object()) {
    auto answer = runner.call(command, args);
    EXPECT_TRUE(answer->resolved()) << command << ": " << answer->text();
    return answer->json();
  }
  // The answer's text exactly as the body serialised it.
  std::string call_text(const std::string& command, const util::Json& args = util::Json::object()) {
    return runner.call(command, args)->text();
  }
  // `data` of a success envelope; fails the test on a failure envelope.
  util::Json data(const std::string& command, const util::Json& args = util::Json::object()) {
    auto answer = call(command, args);
    EXPECT_EQ(answer["success"], true) << command << ": " << answer.dump();
    return answer["data"];
  }

  void sql(const std::string& statements) {
    auto conn = db::open_connection(path);
    ASSERT_TRUE(conn) << conn.error().message;
    auto r = conn->exec(statements);
    ASSERT_TRUE(r) << r.error().message << "\n" << statements;
  }
  // The first column of the first row as text, "<null>" for NULL, "<none>" without a row.
  std::string query(const std::string& select) {
    auto conn = db::open_connection(path);
    EXPECT_TRUE(conn);
    auto stmt = conn->prepare(select);
    EXPECT_TRUE(stmt) << stmt.error().message;
    auto row = stmt->step();
    if (!row || !*row) return "<none>";
    return stmt->column_is_null(0) ? "<null>" : stmt->column_text(0);
  }

  TempDir dir;
  std::string path = dir.file("journaling.sqlite");
  CommandRunner runner;
};

}  // namespace journaling_app::testing
