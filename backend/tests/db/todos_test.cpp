#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "journal_fixture.h"

namespace journaling_app::db {
namespace {

using testing::JournalTest;
using util::Json;

std::vector<std::string> ids(const Json& todos) {
  std::vector<std::string> out;
  for (const auto& t : todos) out.push_back(t["id"]);
  return out;
}

using Todos = JournalTest;

TEST_F(Todos, CreateAnswersTheStoredTodo) {
  const std::string text =
      call_text("todos_create", {{"date", "2024-02-01"}, {"title", "Buy milk"}});
  const Json todo = Json::parse(text)["data"];
  // A version 4 UUID in lower case: the third group must begin with 4. regex_match has to cover
  // the whole text, so extra characters fail too.
  EXPECT_TRUE(std::regex_match(
      todo["id"].get<std::string>(),
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}")));
  // Equal stamps let the expected text below use one value in both places.
  EXPECT_EQ(todo["createdAt"], todo["updatedAt"]);
  // Keys sorted, completed the integer 0 (not false), deletedAt null.
  const std::string stamp = todo["createdAt"];
  EXPECT_EQ(text, R"({"data":{"completed":0,"createdAt":")" + stamp +
                      R"(","date":"2024-02-01","deletedAt":null,"id":")" +
                      todo["id"].get<std::string>() + R"(","title":"Buy milk","updatedAt":")" +
                      stamp +
                      R"(","userId":"00000000-0000-0000-0000-000000000001"},"success":true})");

  // Titles and dates are taken as they come.
  const Json odd = data("todos_create", {{"date", "someday"}, {"title", ""}});
  EXPECT_EQ(odd["title"], "");
  EXPECT_EQ(ids(data("todos_get_by_date", {{"date", "someday"}})),
            std::vector{odd["id"].get<std::string>()});
}

TEST_F(Todos, UpdateChangesOnlyWhatIsGiven) {
  struct Case {
    const char* name;
    Json changes;
    Json title, completed, date;
  };
  // A null means the same as a missing argument: the field is left alone. completed goes in as a
  // boolean and comes back as the integer 0 or 1.
  const std::vector<Case> cases = {
      {"only id", Json::object(), "orig", 0, "2024-02-01"},
      {"nulls",
       {{"title", nullptr}, {"completed", nullptr}, {"date", nullptr}},
       "orig",
       0,
       "2024-02-01"},
      {"retitle", {{"title", "new"}}, "new", 0, "2024-02-01"},
      {"complete", {{"completed", true}}, "orig", 1, "2024-02-01"},
      {"reopen", {{"completed", false}}, "orig", 0, "2024-02-01"},
      {"move", {{"date", "2024-02-09"}}, "orig", 0, "2024-02-09"},
      {"all",
       {{"title", "all"}, {"completed", true}, {"date", "2024-03-01"}},
       "all",
       1,
       "2024-03-01"},
  };
  for (const auto& c : cases) {
    const Json before = data("todos_create", {{"date", "2024-02-01"}, {"title", "orig"}});
    if (std::string(c.name) == "reopen")
      data("todos_update", {{"id", before["id"]}, {"completed", true}});
    Json args = c.changes;
    args["id"] = before["id"];
    const Json after = data("todos_update", args);
    EXPECT_EQ(after["id"], before["id"]) << c.name;
    EXPECT_EQ(after["title"], c.title) << c.name;
    EXPECT_EQ(after["completed"], c.completed) << c.name;
    EXPECT_EQ(after["date"], c.date) << c.name;
    EXPECT_EQ(after["createdAt"], before["createdAt"]) << c.name;
    // Even an update that gives only the id, or only nulls, moves updatedAt.
    EXPECT_NE(after["updatedAt"], before["updatedAt"]) << c.name;
    EXPECT_EQ(
        query("SELECT completed FROM todos WHERE id = '" + before["id"].get<std::string>() + "'"),
        std::to_string(c.completed.get<int>()))
        << c.name;
  }
}

TEST_F(Todos, MovedTodoIsListedUnderItsNewDayInCreationOrder) {
  const Json a = data("todos_create", {{"date", "2024-02-01"}, {"title", "a"}});
  const Json b = data("todos_create", {{"date", "2024-02-02"}, {"title", "b"}});
  // a was created first, so after its move it stands ahead of b; ordering by the time of the move
  // would put it last.
  data("todos_update", {{"id", a["id"]}, {"date", "2024-02-02"}});
  EXPECT_EQ(data("todos_get_by_date", {{"date", "2024-02-01"}}), Json::array());
  EXPECT_EQ(ids(data("todos_get_by_date", {{"date", "2024-02-02"}})),
            (std::vector<std::string>{a["id"], b["id"]}));
}

TEST_F(Todos, UnknownIdUpdateFailsWithNoRowsAndDeleteSucceeds) {
  EXPECT_EQ(call_text("todos_update", {{"id", "nope"}, {"title", "x"}}),
            R"({"code":"INTERNAL_ERROR","error":"Query returned no rows","success":false})");
  EXPECT_EQ(call_text("todos_delete", {{"id", "nope"}}), R"({"data":null,"success":true})");
  EXPECT_EQ(query("SELECT COUNT(*) FROM todos"), "0");
}

TEST_F(Todos, DeleteIsASoftMarkThatHidesTheTodoButUpdateStillReachesIt) {
  const Json todo = data("todos_create", {{"date", "2024-02-01"}, {"title", "t"}});
  const std::string id = todo["id"];
  EXPECT_EQ(call_text("todos_delete", {{"id", id}}), R"({"data":null,"success":true})");
  // Read from the table, as the listings leave the row out. One instant goes into both deletedAt
  // and updatedAt.
  const std::string first_mark = query("SELECT deletedAt FROM todos WHERE id = '" + id + "'");
  EXPECT_EQ(query("SELECT updatedAt FROM todos WHERE id = '" + id + "'"), first_mark);

  // A second delete stamps the row again with the new instant.
  data("todos_delete", {{"id", id}});
  const std::string second_mark = query("SELECT deletedAt FROM todos WHERE id = '" + id + "'");
  EXPECT_NE(second_mark, first_mark);
  EXPECT_EQ(query("SELECT updatedAt FROM todos WHERE id = '" + id + "'"), second_mark);

  const Json updated = data("todos_update", {{"id", id}, {"title", "still here"}});
  EXPECT_EQ(updated["deletedAt"], second_mark);
  EXPECT_EQ(updated["title"], "still here");
  EXPECT_EQ(data("todos_get_by_date", {{"date", "2024-02-01"}}), Json::array());
  EXPECT_EQ(data("todos_get_all_uncompleted"), Json::array());
  EXPECT_EQ(data("entries_get_by_date", {{"date", "2024-02-01"}})["todos"], Json::array());
}

TEST_F(Todos, UncompletedListsOpenTodosOfEveryDayOldestCreatedFirst) {
  const std::string user = "'00000000-0000-0000-0000-000000000001'";
  // Dates and insertion order both disagree with creation order.
  sql("PRAGMA foreign_keys = OFF;"
      "INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt, deletedAt) "
      "VALUES ('future', " +
      user +
      ", '2030-01-01', 'f', 0, '2024-01-03T00:00:00+00:00', 'u', NULL),"
      "('past', " +
      user +
      ", '2001-01-01', 'p', 0, '2024-01-02T00:00:00+00:00', 'u', NULL),"
      "('today', " +
      user +
      ", '2024-01-01', 't', 0, '2024-01-01T00:00:00.25+00:00', 'u', NULL),"
      "('done', " +
      user +
      ", '2024-01-01', 'd', 1, '2024-01-01T00:00:00+00:00', 'u', NULL),"
      "('deleted', " +
      user +
      ", '2024-01-01', 'x', 0, '2023-01-01T00:00:00+00:00', 'u', 'gone'),"
      "('other', '00000000-0000-0000-0000-000000000009', '2024-01-01', 'o', 0, '2000', 'u', NULL)");
  // The three rows left out, one done, one deleted and one of another user, have creation texts
  // that sort before that of "today", so a lost filter would show at the head of the list. For
  // "done" this rests on '+' sorting below '.'.
  EXPECT_EQ(ids(data("todos_get_all_uncompleted")),
            (std::vector<std::string>{"today", "past", "future"}));
}

// A value only another writer could store makes the read fail whole, with a conversion error.
TEST_F(Todos, UnreadableStoredValueFailsTheList) {
  data("todos_create", {{"date", "2024-02-01"}, {"title", "fine"}});
  const Json bad = data("todos_create", {{"date", "2024-02-01"}, {"title", "bad"}});
  const std::string id = bad["id"];
  for (const char* value : {"'yes'", "5000000000", "1.5"}) {
    sql(std::string("UPDATE todos SET completed = ") + value + " WHERE id = '" + id + "'");
    const Json answer = call("todos_get_by_date", {{"date", "2024-02-01"}});
    EXPECT_EQ(answer["success"], false) << value;
    EXPECT_EQ(answer["code"], "INTERNAL_ERROR") << value;
    EXPECT_NE(answer["error"].get<std::string>().find("completed"), std::string::npos)
        << value << ": " << answer["error"];
  }
}

}  // namespace
}  // namespace journaling_app::db
