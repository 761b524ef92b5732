#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "db/entries.h"
#include "journal_fixture.h"
#include "util/time.h"

namespace journaling_app::db {
namespace {

using testing::JournalTest;
using util::Json;

constexpr const char* kLocalUser = "00000000-0000-0000-0000-000000000001";

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contains `from` is
  // not replaced again. `from` must not be empty: an empty pattern is found at every position, the
  // end included, and the loop would not finish.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

using EntryUpsert = JournalTest;

TEST_F(EntryUpsert, NewDayAnswersTheStoredRowKeySortedWithListsAsText) {
  // The answer is kept as raw text because parsing it would hide the key order and the spacing.
  // The parsed copy only supplies the id and the stamp, which are not known before the call.
  const std::string text =
      call_text("entries_upsert", {{"date", "2024-03-05"},
                                   {"gratitudes", {"a \"quoted\" word", "Привет 世界"}},
                                   {"memory", nullptr},
                                   {"accomplishments", Json::array()},
                                   {"journal", "# Hi"}});
  const Json entry = Json::parse(text)["data"];
  // The third group must begin with 4, the version digit of a random UUID. The variant digit that
  // opens the fourth group is left unchecked.
  EXPECT_TRUE(std::regex_match(entry["id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-"
                                          "[0-9a-f]{12}")));
  // A new row gets one stamp for both fields, which is why a single STAMP placeholder can fill
  // both places below.
  EXPECT_EQ(entry["createdAt"], entry["updatedAt"]);
  EXPECT_TRUE(entry["createdAt"].get<std::string>().ends_with("+00:00"));

  // Lists travel as strings that hold JSON, so their quotes are escaped twice: the item a "quoted"
  // word is stored with \" and shows up in the envelope as \\\". An empty list is the text []
  // while the null memory stays null.
  std::string expected =
      R"({"data":{"accomplishments":"[]","createdAt":"STAMP","date":"2024-03-05",)"
      R"("deletedAt":null,"gratitudes":"[\"a \\\"quoted\\\" word\",\"Привет 世界\"]",)"
      R"("id":"ID","journal":"# Hi","memory":null,"updatedAt":"STAMP",)"
      R"("userId":"00000000-0000-0000-0000-000000000001"},"success":true})";
  // STAMP stands in two places and both are replaced. ID matches by case, so the key `userId` is
  // left alone.
  expected = replace_all(expected, "STAMP", entry["createdAt"].get<std::string>());
  expected = replace_all(expected, "ID", entry["id"].get<std::string>());
  EXPECT_EQ(text, expected);
}

TEST_F(EntryUpsert, OnlyDateStoresNullsAndUpdateKeepsIdentity) {
  const Json first = data("entries_upsert", {{"date", "2024-03-05"}});
  // A list that was never given answers null on a new day, which is distinct from the text [] of a
  // list given empty.
  for (const char* key : {"gratitudes", "memory", "accomplishments", "journal", "deletedAt"})
    EXPECT_TRUE(first[key].is_null()) << key;
  // IS NULL tells a real SQL NULL from a stored four-letter text null, which the answer alone
  // might not show.
  EXPECT_EQ(query("SELECT gratitudes IS NULL AND accomplishments IS NULL FROM daily_entries"), "1");

  const Json second = data("entries_upsert", {{"date", "2024-03-05"}, {"journal", "later"}});
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["createdAt"], first["createdAt"]);
  // Both saves can fall within one clock tick, so this holds only because a save is stamped later
  // than the row it replaces.
  EXPECT_NE(second["updatedAt"], first["updatedAt"]);
  EXPECT_EQ(second["journal"], "later");
  EXPECT_EQ(query("SELECT COUNT(*) FROM daily_entries"), "1");
}

// Absent (missing or null) lists keep what is stored; absent memory and journal write NULL.
TEST_F(EntryUpsert, AbsentFieldsFollowTheirOwnRules) {
  // `args` holds the fields of the second save only; the loop adds the date. The other members are
  // the values expected after it.
  struct Case {
    const char* name;
    Json args;
    // Expected lists are strings of JSON text, not arrays, because that is how the answer carries
    // them; nullptr expects a JSON null.
    Json gratitudes, memory, accomplishments, journal;
  };
  // In the last case accomplishments is left out, so the seeded ["a"] survives while gratitudes
  // becomes ["x","y"]. Its empty memory must come back as an empty string, not as null.
  const std::vector<Case> cases = {
      {"missing keys", Json::object(), R"(["g"])", nullptr, R"(["a"])", nullptr},
      {"null values",
       {{"gratitudes", nullptr},
        {"memory", nullptr},
        {"accomplishments", nullptr},
        {"journal", nullptr}},
       R"(["g"])",
       nullptr,
       R"(["a"])",
       nullptr},
      {"empty lists",
       {{"gratitudes", Json::array()}, {"accomplishments", Json::array()}},
       "[]",
       nullptr,
       "[]",
       nullptr},
      {"new values",
       {{"gratitudes", {"x", "y"}}, {"memory", ""}, {"journal", "j2"}},
       R"(["x","y"])",
       "",
       R"(["a"])",
       "j2"},
  };
  for (const auto& c : cases) {
    // A date of its own keeps each case away from the rows of the others. The first save fills all
    // four fields, so a kept value and a cleared one can be told apart.
    const std::string date = std::string("day ") + c.name;
    data("entries_upsert", {{"date", date},
                            {"gratitudes", {"g"}},
                            {"memory", "m"},
                            {"accomplishments", {"a"}},
                            {"journal", "j"}});
    Json args = c.args;
    args["date"] = date;
    const Json entry = data("entries_upsert", args);
    EXPECT_EQ(entry["gratitudes"], c.gratitudes) << c.name;
    EXPECT_EQ(entry["memory"], c.memory) << c.name;
    EXPECT_EQ(entry["accomplishments"], c.accomplishments) << c.name;
    EXPECT_EQ(entry["journal"], c.journal) << c.name;
    // What the answer shows is what a later read finds.
    EXPECT_EQ(data("entries_get_by_date", {{"date", date}})["entry"], entry) << c.name;
  }
}

TEST_F(EntryUpsert, ListsAreStoredAsCompactJsonTextAndRoundTripExactly) {
  // `items` goes in as a list and `stored` is the exact text expected in the column and in the
  // answer.
  struct Case {
    std::vector<std::string> items;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {{"say \"hi\"", "back\\slash", "a/b"}, R"(["say \"hi\"","back\\slash","a/b"])"},
      {{"line\nbreak", "tab\there", "cr\rff\fbs\b"},
       R"(["line\nbreak","tab\there","cr\rff\fbs\b"])"},
      {{std::string("nul\0x", 5), "\x01\x1f", "del\x7f"},
       "[\"nul\\u0000x\",\"\\u0001\\u001f\",\"del\x7f\"]"},
      {{"Ελληνικά", "日本語のテキスト", "emoji 🙂", "עברית"},
       R"(["Ελληνικά","日本語のテキスト","emoji 🙂","עברית"])"},
      {{"same", "same", "", ""}, R"(["same","same","",""])"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Starting at 10 keeps the day two digits wide, so the cases get 2024-01-10, 2024-01-11 and so
    // on, and the SELECT below finds exactly the row of its case.
    const std::string date = "2024-01-" + std::to_string(10 + n++);
    const Json entry = data(
        "entries_upsert", {{"date", date}, {"gratitudes", c.items}, {"accomplishments", c.items}});
    EXPECT_EQ(entry["gratitudes"], c.stored);
    EXPECT_EQ(entry["accomplishments"], c.stored);
    EXPECT_EQ(query("SELECT gratitudes FROM daily_entries WHERE date = '" + date + "'"), c.stored);
    // This checks the expected text itself: parsed as JSON it must give back the items in the same
    // order.
    EXPECT_EQ(Json::parse(c.stored).get<std::vector<std::string>>(), c.items);
  }
}

// A deletion mark comes only from sync or a restore; saving the day keeps updating the marked row,
// and no read of live entries shows it.
// Text saved into a day another device deleted must show: the day is written again as a new row.
TEST_F(EntryUpsert, DayMarkedDeletedIsWrittenAgain) {
  const Json first = data("entries_upsert", {{"date", "2024-05-02"}, {"memory", "m"}});
  data("todos_create", {{"date", "2024-05-02"}, {"title", "t"}});
  sql("UPDATE daily_entries SET deletedAt = '2024-05-03T00:00:00+00:00'");

  const Json saved = data("entries_upsert", {{"date", "2024-05-02"}, {"journal", "again"}});
  // A new id together with equal stamps below shows that a row was inserted, not that the marked
  // one was revived.
  EXPECT_NE(saved["id"], first["id"]);
  EXPECT_TRUE(saved["deletedAt"].is_null());
  EXPECT_EQ(saved["journal"], "again");
  EXPECT_TRUE(saved["memory"].is_null());
  EXPECT_EQ(saved["createdAt"], saved["updatedAt"]);
  // The marked row is gone, not kept beside the new one.
  EXPECT_EQ(query("SELECT COUNT(*) FROM daily_entries"), "1");

  const Json day = data("entries_get_by_date", {{"date", "2024-05-02"}});
  EXPECT_EQ(day["entry"], saved);
  EXPECT_EQ(day["todos"].size(), 1u);
  EXPECT_EQ(data("calendar_get_month_summary", {{"month", "2024-05"}}).size(), 1u);
}

// A save stamps later than the row it replaces, so it wins where a clock a little ahead stamped
// that row; but never more than a day ahead of this clock.
TEST_F(EntryUpsert, SavesStampAfterTheStoredRowUpToADayAhead) {
  // Taken once before any save, so the expected stamp for this case is an exact value and not a
  // time window.
  const std::string in_an_hour =
      util::format_timestamp(util::now_instant() + std::chrono::hours{1});
  // A stamp one hour ahead is within the one-day limit, so the save goes just past it. The year
  // 2125 is beyond the limit and falls back to the current time. The text zzzz sorts after any
  // stamp that begins with a digit, so a plain text comparison would take it for a later time; it
  // must be ignored instead.
  struct Case {
    const char* name;
    std::string stored;
    std::optional<std::string> expected;  // none: the current time
  } const cases[] = {
      {"stored in the past", "2024-01-01T00:00:00+00:00", std::nullopt},
      {"stored an hour ahead", in_an_hour, util::timestamp_after(in_an_hour)},
      {"stored a century ahead", "2125-01-01T00:00:00+00:00", std::nullopt},
      {"stored no date-time", "zzzz", std::nullopt},
  };
  const Json todo = data("todos_create", {{"date", "2024-05-02"}, {"title", "t"}});
  const std::string id = todo["id"];
  const std::vector<std::pair<const char*, std::function<std::string()>>> saves = {
      {"entries_upsert",
       [&] {
         return data("entries_upsert", {{"date", "2024-05-02"}})["updatedAt"].get<std::string>();
       }},
      {"todos_update",
       [&] {
         return data("todos_update", {{"id", id}})["updatedAt"].get<std::string>();
       }},
      {"todos_delete",
       [&] {
         data("todos_delete", {{"id", id}});
         return query("SELECT updatedAt FROM todos WHERE id = '" + id + "'");
       }},
  };
  // The entry must exist before the loop, or the first upsert would insert a row and have no
  // stored stamp to compare with.
  data("entries_upsert", {{"date", "2024-05-02"}});
  for (const auto& c : cases)
    for (const auto& [command, save] : saves) {
      // Every save leaves its own stamp, so the stored one is put back before each. Setting both
      // tables lets one statement text serve all three commands.
      sql("UPDATE daily_entries SET updatedAt = '" + c.stored +
          "'; UPDATE todos SET updatedAt = '" + c.stored + "'");
      // When the current time is expected, the stamp is bracketed by clock readings from just
      // before and just after the save. The bounds are inclusive because the readings can be
      // equal.
      const std::string before = util::now_timestamp();
      const std::string stamp = save();
      const std::string after = util::now_timestamp();
      if (c.expected)
        EXPECT_EQ(stamp, *c.expected) << c.name << ", " << command;
      else
        EXPECT_TRUE(before <= stamp && stamp <= after) << c.name << ", " << command << ": " << stamp
                                                       << " not in " << before << " .. " << after;
    }
}

// Two saves of the same new day must both succeed and leave one row: the lookup and the write are
// one write transaction.
TEST_F(EntryUpsert, RacingSavesOfANewDayBothSucceed) {
  constexpr int kDays = 5;
  constexpr int kWriters = 6;
  std::atomic<int> failures{0};
  for (int d = 0; d < kDays; ++d) {
    const std::string date = "2024-07-0" + std::to_string(d + 1);
    // The threads spin on this flag until all of them are started, so their saves overlap instead
    // of running one after another. It is declared inside the loop to be false again for each day.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&, w] {
        while (!go) std::this_thread::yield();
        // `path` and `date` are captured by reference and shared by the writers, while `w` is
        // captured by value because the loop goes on changing it. Each writer sends different
        // text, so they compete for the same row with different content.
        auto r = upsert_daily_entry(path, date, std::vector<std::string>{"w" + std::to_string(w)},
                                    std::nullopt, std::nullopt, "writer " + std::to_string(w));
        if (!r) {
          ++failures;
          ADD_FAILURE() << r.error().message;
        }
      });
    go = true;
    // Joining inside the loop keeps `date` and `go` alive for as long as the threads refer to
    // them.
    for (auto& t : writers) t.join();
  }
  EXPECT_EQ(failures, 0);
  // Six saves on each of five days make 30 calls but leave 5 rows, one for each day.
  EXPECT_EQ(query("SELECT COUNT(*) FROM daily_entries"), std::to_string(kDays));
}

// Dates are matched character by character: 2024-3-5 and 2024-03-05 name the same day but are two
// separate entries here, and text that is no date at all works as a key too.
TEST_F(EntryUpsert, DateIsPlainText) {
  data("entries_upsert", {{"date", "not a date"}, {"memory", "odd"}});
  data("entries_upsert", {{"date", "2024-3-5"}, {"memory", "short"}});
  data("entries_upsert", {{"date", "2024-03-05"}, {"memory", "iso"}});
  EXPECT_EQ(data("entries_get_by_date", {{"date", "not a date"}})["entry"]["memory"], "odd");
  EXPECT_EQ(data("entries_get_by_date", {{"date", "2024-3-5"}})["entry"]["memory"], "short");
  EXPECT_EQ(data("entries_get_by_date", {{"date", "2024-03-05"}})["entry"]["memory"], "iso");
}

using EntryRead = JournalTest;

TEST_F(EntryRead, DayWithoutEntryAnswersNullAndItsTodosOldestFirst) {
  EXPECT_EQ(call_text("entries_get_by_date", {{"date", "2024-01-01"}}),
            R"({"data":{"entry":null,"progress":[],"todos":[]},"success":true})");

  // Inserted newest first, so an answer in table order would be wrong.
  sql("INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt) VALUES "
      "('t2', '" +
      std::string(kLocalUser) +
      "', '2024-01-01', 'second', 1, "
      "'2024-01-01T09:00:00.5+00:00', 'u'),"
      "('t1', '" +
      std::string(kLocalUser) +
      "', '2024-01-01', 'first', 0, "
      "'2024-01-01T09:00:00+00:00', 'u'),"
      "('t3', '" +
      std::string(kLocalUser) +
      "', '2024-01-01', 'gone', 0, "
      "'2024-01-01T08:00:00+00:00', 'u')");
  sql("UPDATE todos SET deletedAt = 'x' WHERE id = 't3'");

  const Json day = data("entries_get_by_date", {{"date", "2024-01-01"}});
  EXPECT_TRUE(day["entry"].is_null());
  EXPECT_EQ(day["progress"], Json::array());
  ASSERT_EQ(day["todos"].size(), 2u);
  // Here text order agrees with time order: '+' sorts before '.', so 09:00:00+00:00 comes before
  // 09:00:00.5+00:00.
  EXPECT_EQ(day["todos"][0]["id"], "t1");
  EXPECT_EQ(day["todos"][1]["id"], "t2");
  // The flag is answered as the stored number 1, not as a JSON true.
  EXPECT_EQ(day["todos"][1]["completed"], 1);
}

using JournalCommands = JournalTest;

TEST_F(JournalCommands, MissingLocalUserFailsInsertsWithTheDatabaseText) {
  // This day is saved while the user still exists, so that there is a row to update after the user
  // is gone.
  data("entries_upsert", {{"date", "2024-01-01"}});
  // Enforcement is off so that the user can go while its entry stays. SQLite keeps this setting
  // per connection, so the commands, which open their own, still check the key on inserts. An
  // update that leaves userId unchanged does not check it again.
  sql("PRAGMA foreign_keys = OFF; DELETE FROM users");
  const std::string fk =
      R"({"code":"INTERNAL_ERROR","error":"FOREIGN KEY constraint failed","success":false})";
  EXPECT_EQ(call_text("entries_upsert", {{"date", "2024-01-02"}}), fk);
  EXPECT_EQ(call_text("todos_create", {{"date", "2024-01-02"}, {"title", "t"}}), fk);
  // Updating an existing day still works.
  EXPECT_EQ(data("entries_upsert", {{"date", "2024-01-01"}, {"memory", "m"}})["memory"], "m");
}

TEST_F(JournalCommands, UnopenableDatabaseAnswersInternalError) {
  // SQLite creates a missing file but not a missing directory, so opening this path fails. The
  // commands are the same rows that the fixture uses.
  testing::CommandRunner broken{commands::db_command_rows(),
                                ManagedState{dir.file("missing/journaling.sqlite"), std::nullopt}};
  // The arguments only have to be complete enough for a command to get as far as opening the
  // database. Values such as d and x need not exist, because the open fails before anything is
  // looked up.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"entries_upsert", {{"date", "d"}}},
      {"entries_get_by_date", {{"date", "d"}}},
      {"calendar_get_month_summary", {{"month", "2024-01"}}},
      {"entries_get_all_for_search", Json::object()},
      {"entries_get_by_date_range", {{"startDate", "a"}, {"endDate", "b"}}},
      {"todos_create", {{"date", "d"}, {"title", "t"}}},
      {"todos_update", {{"id", "x"}}},
      {"todos_delete", {{"id", "x"}}},
      {"todos_get_by_date", {{"date", "d"}}},
      {"todos_get_all_uncompleted", Json::object()},
      {"get_feedback_state", Json::object()},
      {"set_feedback_state", Json::object()},
  };
  for (const auto& [command, args] : calls)
    EXPECT_EQ(broken.call(command, args)->text(),
              R"({"code":"INTERNAL_ERROR","error":"unable to open database file","success":false})")
        << command;
}

}  // namespace
}  // namespace journaling_app::db
