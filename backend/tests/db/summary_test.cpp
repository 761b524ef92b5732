#include <gtest/gtest.h>

#include <vector>

#include "db/summary.h"
#include "journal_fixture.h"

namespace journaling_app::db {
namespace {

using testing::JournalTest;
using util::Json;

const std::string kUser = "'00000000-0000-0000-0000-000000000001'";

class JournalReads : public JournalTest {
 protected:
  // An entry row as another writer might have stored it; list texts are taken raw.
  void entry(const std::string& id, const std::string& date, const std::string& gratitudes = "NULL",
             const std::string& memory = "NULL", const std::string& accomplishments = "NULL",
             const std::string& deleted = "NULL") {
    // id and date get their quotes here, while gratitudes, memory, accomplishments and deleted are
    // spliced as they stand, so a caller passes NULL or a literal with its own quotes. Nothing is
    // escaped: an id or date must not contain a single quote.
    sql("INSERT INTO daily_entries (id, userId, date, gratitudes, memory, accomplishments, "
        "journal, "
        "createdAt, updatedAt, deletedAt) VALUES ('" +
        id + "', " + kUser + ", '" + date + "', " + gratitudes + ", " + memory + ", " +
        accomplishments + ", 'text of " + id + "', 'c', 'u', " + deleted + ")");
  }
  void todo(const std::string& id, const std::string& date, const std::string& created,
            const std::string& deleted = "NULL") {
    sql("INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt, deletedAt) "
        "VALUES ('" +
        id + "', " + kUser + ", '" + date + "', 'title " + id + "', 0, '" + created + "', 'u', " +
        deleted + ")");
  }
  // Reads the date from either answer shape: a day record keeps it under entry, a month summary
  // item at its top level. List order is kept, so comparing the result checks order too.
  static std::vector<std::string> dates(const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list)
      out.push_back(item.contains("entry") ? item["entry"]["date"] : item["date"]);
    return out;
  }
};

using MonthSummary = JournalReads;

TEST_F(MonthSummary, BoundsAreTheFirstToTheThirtyFirstAsText) {
  for (const char* date : {"2024-02-30", "2024-03-01", "2024-02-01", "2024-01-31", "2024-02-31",
                           "2024-02-29", "2024-02-3", "2024-02-32"})
    entry(date, date);
  struct Case {
    std::string month;
    std::vector<std::string> dates;
  };
  // Text order puts "2024-02-3" after "2024-02-29" and before "2024-02-30", of which it is a
  // prefix, while "2024-02-32" lies past the upper bound "2024-02-31". A malformed or empty month
  // gives an empty list. The quote in the last month must stay part of the compared text, or its
  // OR would list rows.
  const std::vector<Case> cases = {
      {"2024-02", {"2024-02-01", "2024-02-29", "2024-02-3", "2024-02-30", "2024-02-31"}},
      {"2024-01", {"2024-01-31"}},
      {"2024-2", {}},
      {"", {}},
      {"2024-02' OR '1'='1", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dates(data("calendar_get_month_summary", {{"month", c.month}})), c.dates) << c.month;
}

TEST_F(MonthSummary, FlagsFollowEachField) {
  struct Case {
    const char* date;
    const char* gratitudes;
    const char* memory;
    const char* accomplishments;
    bool gratitude, has_memory, accomplishment;
  };
  // An empty list is false, yet an empty memory text is true because it is not null. A list of
  // strings counts even if its only string is empty, but an element of another type spoils it:
  // ["a",null] and [1] are false. Blanks around the list are accepted; trailing text, an object or
  // a bare string is not.
  const std::vector<Case> cases = {
      {"2024-04-01", "NULL", "NULL", "NULL", false, false, false},
      {"2024-04-02", "'[]'", "''", "'[]'", false, true, false},
      {"2024-04-03", "'[\"\"]'", "'m'", "'[\"done\"]'", true, true, true},
      {"2024-04-04", "'not json'", "NULL", "'[1]'", false, false, false},
      {"2024-04-05", "'[\"a\"] x'", "NULL", "' [\"a\"] \n'", false, false, true},
      {"2024-04-06", "'{\"a\":1}'", "NULL", "'\"a\"'", false, false, false},
      {"2024-04-07", "'[\"a\",null]'", "NULL", "'[\"a\",\"b\"]'", false, false, true},
  };
  for (const auto& c : cases) entry(c.date, c.date, c.gratitudes, c.memory, c.accomplishments);

  // The cases are in ascending date order, like the answer, so items[i] belongs to cases[i]. The
  // size check has to stop the test first, or the index could run past the end.
  const Json items = data("calendar_get_month_summary", {{"month", "2024-04"}});
  ASSERT_EQ(items.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(items[i]["date"], c.date);
    EXPECT_EQ(items[i]["hasGratitude"], c.gratitude) << c.date;
    EXPECT_EQ(items[i]["hasMemory"], c.has_memory) << c.date;
    EXPECT_EQ(items[i]["hasAccomplishment"], c.accomplishment) << c.date;
    EXPECT_EQ(items[i]["hasEntry"], true);
    EXPECT_EQ(items[i]["hasGoalProgress"], false);
  }
}

TEST_F(MonthSummary, TodosFlagCountsLiveTodosOfDaysWithAnEntry) {
  entry("a", "2024-06-01");
  entry("b", "2024-06-02");
  entry("c", "2024-06-03", "NULL", "NULL", "NULL", "'gone'");
  todo("t1", "2024-06-01", "c1");
  todo("t2", "2024-06-02", "c2", "'gone'");
  todo("t3", "2024-06-03", "c3");
  todo("t4", "2024-06-04", "c4");
  EXPECT_EQ(
      call_text("calendar_get_month_summary", {{"month", "2024-06"}}),
      R"({"data":[{"date":"2024-06-01","hasAccomplishment":false,"hasEntry":true,"hasGoalProgress":false,)"
      R"("hasGratitude":false,"hasMemory":false,"hasTodos":true},{"date":"2024-06-02",)"
      R"("hasAccomplishment":false,"hasEntry":true,"hasGoalProgress":false,"hasGratitude":false,)"
      R"("hasMemory":false,"hasTodos":false}],"success":true})");
}

using SearchAndRange = JournalReads;

TEST_F(SearchAndRange, LiveEntriesNewestFirstWithTheirLiveTodosOldestFirst) {
  EXPECT_EQ(call_text("entries_get_all_for_search"), R"({"data":[],"success":true})");

  entry("e1", "2024-01-01");
  entry("e3", "2024-01-03");
  entry("e2", "2024-01-02");
  entry("dead", "2024-01-04", "NULL", "NULL", "NULL", "'gone'");
  // At the first differing character "early" has '+' and "late" has '.'; '+' sorts lower, so the
  // whole second comes before the half second in text order too.
  todo("late", "2024-01-03", "2024-01-03T10:00:00.5+00:00");
  todo("early", "2024-01-03", "2024-01-03T10:00:00+00:00");
  todo("removed", "2024-01-03", "2024-01-03T09:00:00+00:00", "'gone'");
  todo("orphan", "2024-01-05", "2024-01-05T09:00:00+00:00");
  todo("of-dead", "2024-01-04", "2024-01-04T09:00:00+00:00");
  todo("one", "2024-01-01", "2024-01-01T09:00:00+00:00");

  const Json all = data("entries_get_all_for_search");
  EXPECT_EQ(dates(all), (std::vector<std::string>{"2024-01-03", "2024-01-02", "2024-01-01"}));
  for (const auto& day : all) EXPECT_EQ(day["progress"], Json::array());
  ASSERT_EQ(all[0]["todos"].size(), 2u);
  EXPECT_EQ(all[0]["todos"][0]["id"], "early");
  EXPECT_EQ(all[0]["todos"][1]["id"], "late");
  EXPECT_EQ(all[1]["todos"], Json::array());
  EXPECT_EQ(all[2]["todos"][0]["id"], "one");
  // Each element is the same record the day read answers.
  EXPECT_EQ(all[0], data("entries_get_by_date", {{"date", "2024-01-03"}}));

  // The module's list form holds the same days.
  auto days = get_all_entries_for_search(path);
  ASSERT_TRUE(days);
  ASSERT_EQ(days->size(), 3u);
  EXPECT_EQ((*days)[0].entry->date, "2024-01-03");
  EXPECT_EQ((*days)[0].todos.size(), 2u);
  EXPECT_EQ((*days)[2].todos[0].id, "one");
  auto range = get_entries_by_date_range(path, "2024-01-02", "2024-01-03");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->size(), 2u);
}

// A row that fails late, after newer days were read, fails the whole answer: no partial list.
TEST_F(SearchAndRange, AnUnreadableEntryFailsTheWholeAnswer) {
  entry("new", "2024-01-03");
  entry("old", "2024-01-01");
  // X'00' is a blob, which SQLite stores unchanged whatever the column type, so reading the
  // journal as text fails. The older date puts this row after the good one in the newest-first
  // read.
  sql("UPDATE daily_entries SET journal = X'00' WHERE id = 'old'");
  for (const char* command : {"entries_get_all_for_search", "entries_get_by_date_range"}) {
    const Json answer = call(command, {{"startDate", "2024-01-01"}, {"endDate", "2024-01-09"}});
    EXPECT_EQ(answer["success"], false) << command;
    EXPECT_EQ(answer["code"], "INTERNAL_ERROR") << command;
    EXPECT_NE(answer["error"].get<std::string>().find("journal"), std::string::npos) << answer;
  }
  EXPECT_FALSE(get_all_entries_for_search(path));
}

TEST_F(SearchAndRange, RangeIncludesBothEndsComparedAsText) {
  for (const char* date : {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-10", "2024-01-2"})
    entry(date, date);
  todo("t", "2024-01-02", "c");
  struct Case {
    std::string from, to;
    std::vector<std::string> dates;
  };
  // "2024-01-2" sorts above "2024-01-10" because '2' beats '1' at the ninth character, so a range
  // ending there takes in the 10th as well. A start after the end gives an empty list, not an
  // error. '~' sorts above the digits, so the last range spans all the rows.
  const std::vector<Case> cases = {
      {"2024-01-02", "2024-01-03", {"2024-01-03", "2024-01-02"}},
      {"2024-01-02", "2024-01-2", {"2024-01-2", "2024-01-10", "2024-01-03", "2024-01-02"}},
      {"2024-01-02", "2024-01-02", {"2024-01-02"}},
      {"2024-01-03", "2024-01-01", {}},
      {"", "~", {"2024-01-2", "2024-01-10", "2024-01-03", "2024-01-02", "2024-01-01"}},
  };
  for (const auto& c : cases) {
    const Json days = data("entries_get_by_date_range", {{"startDate", c.from}, {"endDate", c.to}});
    EXPECT_EQ(dates(days), c.dates) << c.from << " .. " << c.to;
  }
  const Json one =
      data("entries_get_by_date_range", {{"startDate", "2024-01-02"}, {"endDate", "2024-01-02"}});
  EXPECT_EQ(one[0]["todos"][0]["id"], "t");
}

// Only the listed days' todos are read, as a per-day read would: an unreadable todo elsewhere does
// not fail the answer, one of a listed day does.
TEST_F(SearchAndRange, ReadsOnlyTheTodosOfListedDays) {
  entry("e", "2024-01-01");
  todo("ok", "2024-01-01", "c");
  todo("bad", "2024-01-02", "c");
  // 'x' does not look like a number, so SQLite keeps it as text even in an integer column.
  sql("UPDATE todos SET completed = 'x' WHERE id = 'bad'");
  EXPECT_EQ(data("entries_get_all_for_search").size(), 1u);
  EXPECT_EQ(
      data("entries_get_by_date_range", {{"startDate", "2024-01-01"}, {"endDate", "2024-01-09"}})
          .size(),
      1u);

  entry("e2", "2024-01-02");
  for (const char* command : {"entries_get_all_for_search", "entries_get_by_date_range"}) {
    const Json answer = call(command, {{"startDate", "2024-01-01"}, {"endDate", "2024-01-09"}});
    EXPECT_EQ(answer["success"], false) << command;
    EXPECT_EQ(answer["code"], "INTERNAL_ERROR") << command;
  }
}

}  // namespace
}  // namespace journaling_app::db
