/*
 * Tests how changes leave one journal database and enter another. The ChangeLog tests drive the
 * gather, apply and sync-time commands on one database and look at its rows with SQL. The SameDay
 * tests give two Device databases a row each for one date, pass batches between them with
 * export_changes and import_changes, and check the single row that is left. Most rows are written
 * with fixed stamps, because the outcomes hang on how updatedAt, deletedAt and createdAt compare.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "db/entries.h"
#include "db/schema.h"
#include "support/temp_dir.h"
#include "sync/change_log.h"
#include "sync/records.h"
#include "sync_fixture.h"
#include "util/time.h"

namespace journaling_app::sync {
namespace {

using testing::kUser;
using testing::SyncTest;
using testing::TempDir;
using util::Json;

class ChangeLog : public SyncTest {
 protected:
  // The ids the command gathers since `since` (none: every row), in answer order.
  std::vector<std::string> gathered_ids(const std::optional<std::string>& since) {
    // Without a value the key is left out of the arguments, not sent as null.
    Json args = Json::object();
    if (since) args["sinceTimestamp"] = *since;
    std::vector<std::string> ids;
    for (const auto& change : call("get_changes_from_database", args)) ids.push_back(change["id"]);
    return ids;
  }
  // Applies the changes through the command; the answer (count or failure text).
  std::string apply(const Json& changes) {
    return runner.call("apply_changes_to_database", {{"changes", changes}})->text();
  }
  // Builds a live entry in the shape the gather command answers: the columns in the payload,
  // updatedAt and deletedAt beside it. A second id in one test needs its own date, since two live
  // rows for the same user and day are merged into one.
  static Json entry(const std::string& id, const std::string& journal, const std::string& updated,
                    const std::string& created = "2025-01-01T00:00:00+00:00",
                    const std::string& date = "2025-02-01") {
    return {{"table", "daily_entries"},
            {"id", id},
            {"payload",
             {{"id", id},
              {"userId", kUser},
              {"date", date},
              {"journal", journal},
              {"gratitudes", nullptr},
              {"memory", nullptr},
              {"accomplishments", nullptr},
              {"createdAt", created}}},
            {"updatedAt", updated},
            {"deletedAt", nullptr}};
  }
  // A deletion mark has no payload and carries the deletion time in both stamps.
  static Json mark(const std::string& table, const std::string& id, const std::string& deleted) {
    return {{"table", table}, {"id", id}, {"updatedAt", deleted}, {"deletedAt", deleted}};
  }
};

TEST_F(ChangeLog, GathersEveryRowEntriesFirstWithPayloadsAsStored) {
  insert_todo("t1", "call", "2025-01-03T00:00:00+00:00");
  insert_entry("e1", "2025-01-01", "text", "2025-01-02T00:00:00.5+00:00");
  insert_entry("e2", "2025-01-02", "", "2025-01-02T00:00:00+00:00", "2025-01-04T00:00:00+00:00");
  sql("UPDATE daily_entries SET gratitudes = '[\"sun\"]' WHERE id = 'e1'");
  insert_todo("t2", "gone", "2025-01-03T00:00:00+00:00", "2025-01-05T00:00:00+00:00");
  EXPECT_EQ(
      call_text("get_changes_from_database"),
      R"([{"deletedAt":null,"id":"e1","payload":{"accomplishments":null,"createdAt":"2025-01-01T00:00:00+00:00",)"
      R"("date":"2025-01-01","gratitudes":"[\"sun\"]","id":"e1","journal":"text","memory":null,"userId":")" +
          kUser +
          R"("},"table":"daily_entries","updatedAt":"2025-01-02T00:00:00.5+00:00"},)"
          R"({"deletedAt":"2025-01-04T00:00:00+00:00","id":"e2","payload":null,"table":"daily_entries",)"
          R"("updatedAt":"2025-01-02T00:00:00+00:00"},)"
          R"({"deletedAt":null,"id":"t1","payload":{"completed":1,"createdAt":"2025-01-01T00:00:00+00:00",)"
          R"("date":"2025-01-01","id":"t1","title":"call","userId":")" +
          kUser +
          R"("},"table":"todos","updatedAt":"2025-01-03T00:00:00+00:00"},)"
          R"({"deletedAt":"2025-01-05T00:00:00+00:00","id":"t2","payload":null,"table":"todos",)"
          R"("updatedAt":"2025-01-03T00:00:00+00:00"}])");
}

// Stamps compare as text, byte by byte; the page's form ("Z", three digits) is never rewritten.
TEST_F(ChangeLog, SinceFilterComparesStampsAsText) {
  // A row is gathered when updatedAt or deletedAt is strictly greater than `since`: the third case
  // passes by its deletion at 11:00 though its update at 09:00 is too old. In the page's form the
  // first differing byte decides: after ".123", the "4" of ".123456" sorts before "Z", so that row
  // is left out, and "+" sorts before ".", so a stamp without a fraction is not later than
  // ".000Z".
  struct Case {
    const char* updated;
    const char* deleted;  // "" for none
    const char* since;
    bool gathered;
  } const cases[] = {
      {"2025-01-01T10:00:00.123+00:00", "", "2025-01-01T10:00:00.123+00:00", false},
      {"2025-01-01T10:00:00.124+00:00", "", "2025-01-01T10:00:00.123+00:00", true},
      {"2025-01-01T09:00:00+00:00", "2025-01-01T11:00:00+00:00", "2025-01-01T10:00:00+00:00", true},
      {"2025-01-01T09:00:00+00:00", "2025-01-01T09:30:00+00:00", "2025-01-01T10:00:00+00:00",
       false},
      // Same second, the page's form: later only when the first three digits are greater.
      {"2025-01-01T10:00:00.123456+00:00", "", "2025-01-01T10:00:00.123Z", false},
      {"2025-01-01T10:00:00.124+00:00", "", "2025-01-01T10:00:00.123Z", true},
      {"2025-01-01T10:00:00+00:00", "", "2025-01-01T10:00:00.000Z", false},
      {"2025-01-01T10:00:01+00:00", "", "2025-01-01T10:00:00.999Z", true},
  };
  for (const auto& c : cases) {
    sql("DELETE FROM todos");
    insert_todo("t", "x", c.updated, c.deleted);
    EXPECT_EQ(gathered_ids(std::string(c.since)).size(), c.gathered ? 1u : 0u)
        << c.updated << " / " << c.deleted << " since " << c.since;
  }
  // The last row is still stored; with no `since` its stamp does not matter.
  EXPECT_EQ(gathered_ids(std::nullopt).size(), 1u);
}

// One value of an unexpected storage class fails the whole call instead of dropping its row: the
// sound entry e1 is not answered either.
TEST_F(ChangeLog, ValueOfTheWrongStorageClassFailsTheWholeGathering) {
  insert_entry("e1", "2025-01-01", "fine", "2025-01-02T00:00:00+00:00");
  insert_todo("t1", "x", "2025-01-02T00:00:00+00:00");
  sql("UPDATE todos SET completed = 'yes'");
  auto answer = runner.call("get_changes_from_database");
  EXPECT_FALSE(answer->resolved());
  EXPECT_EQ(answer->text(), "Invalid column type Text at index: 4, name: completed");
  sql("UPDATE todos SET completed = 0; UPDATE daily_entries SET journal = x'6869'");
  answer = runner.call("get_changes_from_database");
  EXPECT_FALSE(answer->resolved());
  EXPECT_EQ(answer->text(), "Invalid column type Blob at index: 6, name: journal");
}

TEST_F(ChangeLog, NewerUpdatedAtWinsAndDeletionMarksOnlyMoveForward) {
  insert_entry("e1", "2025-02-01", "local", "2025-01-10T00:00:00+00:00", "",
               "2025-01-05T00:00:00+00:00");
  insert_entry("e2", "2025-02-02", "deleted here", "2025-01-10T00:00:00+00:00",
               "2025-01-11T00:00:00+00:00");
  insert_todo("t1", "x", "2025-01-10T00:00:00+00:00", "2025-01-12T00:00:00+00:00");

  // The cases share one database and run in order, each on what the ones before it left: e1 still
  // has its updatedAt of January 10 when the "newer" case arrives, because the older and the equal
  // change wrote nothing. Moving a case can change its result.
  struct Case {
    const char* name;
    Json change;
    const char* check;  // SQL whose first value must be `expected`
    const char* expected;
  } const cases[] = {
      {"older: nothing, createdAt kept though earlier",
       entry("e1", "older", "2025-01-09T00:00:00+00:00", "2024-01-01T00:00:00+00:00"),
       "SELECT journal || createdAt FROM daily_entries WHERE id = 'e1'",
       "local2025-01-05T00:00:00+00:00"},
      {"equal: nothing", entry("e1", "equal", "2025-01-10T00:00:00+00:00"),
       "SELECT journal FROM daily_entries WHERE id = 'e1'", "local"},
      {"newer: data, updatedAt, the earlier createdAt",
       entry("e1", "newer", "2025-01-11T00:00:00+00:00", "2025-01-04T00:00:00+00:00"),
       "SELECT journal || updatedAt || createdAt FROM daily_entries WHERE id = 'e1'",
       "newer2025-01-11T00:00:00+00:002025-01-04T00:00:00+00:00"},
      {"newer live version of a deleted row: data taken, still deleted",
       entry("e2", "back", "2025-01-20T00:00:00+00:00", "2025-01-01T00:00:00+00:00", "2025-02-02"),
       "SELECT journal || deletedAt FROM daily_entries WHERE id = 'e2'",
       "back2025-01-11T00:00:00+00:00"},
      {"older mark: stored one stays", mark("todos", "t1", "2025-01-11T00:00:00+00:00"),
       "SELECT deletedAt FROM todos WHERE id = 't1'", "2025-01-12T00:00:00+00:00"},
      {"newer mark: moves, updatedAt stays", mark("todos", "t1", "2025-01-13T00:00:00+00:00"),
       "SELECT deletedAt || updatedAt FROM todos WHERE id = 't1'",
       "2025-01-13T00:00:00+00:002025-01-10T00:00:00+00:00"},
      {"mark for a missing row creates nothing",
       mark("daily_entries", "nope", "2025-01-13T00:00:00+00:00"),
       "SELECT count(*) FROM daily_entries WHERE id = 'nope'", "0"},
  };
  for (const auto& c : cases) {
    // The answer is 1 even where nothing is written: an outdated change to a row with the same id,
    // or a mark without a row, counts as handled.
    EXPECT_EQ(apply(Json::array({c.change})), "1") << c.name;
    EXPECT_EQ(query(c.check), c.expected) << c.name;
  }
}

TEST_F(ChangeLog, CountsOnlyChangesOfKnownTablesWithAnId) {
  const Json payload_list_gratitudes = [] {
    Json e = entry("e9", "j", "2025-01-01T00:00:00+00:00");
    e["payload"]["gratitudes"] = Json::array({"a"});
    return e;
  }();
  const std::string u = "2025-01-01T00:00:00+00:00";
  const Json changes = Json::array({
      {{"table", "notes"}, {"id", "n"}, {"updatedAt", u}, {"payload", {{"id", "n"}}}},
      {{"table", "todos"}, {"id", "t"}, {"updatedAt", u}},  // no payload, no mark: counted
      {{"table", "todos"},
       {"id", "t"},
       {"updatedAt", u},
       {"payload", {{"title", "no id"}, {"createdAt", u}}}},
      {{"table", "todos"}, {"id", "t"}, {"updatedAt", u}, {"payload", 7}},
      payload_list_gratitudes,
  });
  EXPECT_EQ(apply(changes), "2");
  EXPECT_EQ(query("SELECT count(*) FROM todos"), "0");
  // A list where the column takes text is stored as NULL while the rest of the entry is kept. The
  // coalesce is needed because joining NULL to a text gives NULL in SQL.
  EXPECT_EQ(query("SELECT coalesce(gratitudes, '<null>') || journal FROM daily_entries"),
            "<null>j");
}

TEST_F(ChangeLog, FailingStatementLeavesNothingOfTheBatch) {
  // completed is stored as a number. The JSON true is not turned into 1 but reaches the statement
  // as NULL, which the column's constraint refuses.
  const Json todo_with_boolean = {{"table", "todos"},
                                  {"id", "t1"},
                                  {"updatedAt", "2025-01-01T00:00:00+00:00"},
                                  {"payload",
                                   {{"id", "t1"},
                                    {"userId", kUser},
                                    {"date", "2025-01-01"},
                                    {"title", "x"},
                                    {"completed", true},
                                    {"createdAt", "2025-01-01T00:00:00+00:00"}}}};
  const std::string before = rows();
  const std::string answer =
      apply(Json::array({entry("e1", "kept?", "2025-01-01T00:00:00+00:00"), todo_with_boolean}));
  EXPECT_NE(answer.find("NOT NULL constraint failed: todos.completed"), std::string::npos)
      << answer;
  EXPECT_EQ(rows(), before);  // the entry and the "temp" row rolled back too

  // No user has this id, so the foreign key refuses the row. Each failure starts from the same
  // snapshot, which must still hold afterwards.
  Json stranger = entry("e2", "x", "2025-01-01T00:00:00+00:00");
  stranger["payload"]["userId"] = "someone else";
  EXPECT_NE(apply(Json::array({stranger})).find("FOREIGN KEY"), std::string::npos);
  EXPECT_EQ(rows(), before);

  // The inner braces build a JSON object, not a list holding one change, and an object is refused
  // rather than read as a single change.
  EXPECT_EQ(runner.call("apply_changes_to_database", {{"changes", {{"id", 1}}}})->text(),
            R"(Invalid changes format: expected a list of changes, found an object)");
}

TEST_F(ChangeLog, ApplyingTheSameBatchTwiceChangesNothingMore) {
  insert_entry("e1", "2025-02-01", "local", "2025-01-10T00:00:00+00:00");
  // e2 twice: as written, then marked deleted without a new updatedAt.
  Json deleted = mark("daily_entries", "e2", "2025-01-12T00:00:00+00:00");
  // mark() puts the deletion time in both stamps; updatedAt is set back to match the entry it
  // follows.
  deleted["updatedAt"] = "2025-01-11T00:00:00+00:00";
  const Json batch = Json::array({entry("e1", "newer", "2025-01-11T00:00:00+00:00"),
                                  entry("e2", "new day", "2025-01-11T00:00:00+00:00",
                                        "2025-01-01T00:00:00+00:00", "2025-02-03"),
                                  deleted});
  // The order inside the batch matters: e2 is created by the second change and marked by the
  // third. With the mark first there would be no row to mark, and e2 would end up live.
  EXPECT_EQ(apply(batch), "3");
  EXPECT_EQ(query("SELECT deletedAt FROM daily_entries WHERE id = 'e2'"),
            "2025-01-12T00:00:00+00:00");
  sql("DELETE FROM sync_meta");  // the "temp" row carries the call's time
  const std::string once = rows();
  // Still 3, since changes that find their row up to date count as well. Only the comparison of
  // the rows shows that the second run altered nothing.
  EXPECT_EQ(apply(batch), "3");
  sql("DELETE FROM sync_meta");
  EXPECT_EQ(rows(), once);
}

TEST_F(ChangeLog, EmptyBatchStillRecordsItsDevice) {
  EXPECT_EQ(apply(Json::array()), "0");
  EXPECT_EQ(query("SELECT deviceId FROM sync_meta"), "temp");
  // The command records the device as "temp", while import_changes takes the name from the batch.
  // The time stored is the one the batch carries, not the time of the import.
  auto count = import_changes(path, SyncFile{"dev-b", "2025-01-01T00:00:00Z", {}});
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0u);
  EXPECT_EQ(query("SELECT lastSyncedAt FROM sync_meta WHERE deviceId = 'dev-b'"),
            "2025-01-01T00:00:00Z");
}

TEST_F(ChangeLog, LastSyncTimeCommands) {
  EXPECT_EQ(call_text("get_last_sync_time", {{"deviceId", "d"}}), "null");
  EXPECT_EQ(call_text("update_last_sync_time", {{"deviceId", "d"}, {"timestamp", "2025-02-01Z"}}),
            "null");
  EXPECT_EQ(call_text("update_last_sync_time", {{"deviceId", "d"}, {"timestamp", "2025-01-01Z"}}),
            "null");  // earlier: replaces all the same
  EXPECT_EQ(call_text("get_last_sync_time", {{"deviceId", "d"}}), "\"2025-01-01Z\"");
  EXPECT_EQ(call_text("clear_sync_metadata"), R"({"success":true})");
  // Clearing when nothing is left succeeds in the same way.
  EXPECT_EQ(call_text("clear_sync_metadata"), R"({"success":true})");
  EXPECT_EQ(call_text("get_last_sync_time", {{"deviceId", "d"}}), "null");
}

// Two devices that first wrote the same day each under their own id.
struct Device {
  // EXPECT and not ASSERT: a fatal assertion returns from its function, which GoogleTest does not
  // support in a constructor. The member initializers have run by now, so the path in `db` is
  // ready.
  Device() { EXPECT_TRUE(db::init_database(db)); }

  // Writes by SQL so that a test can choose both stamps. `gratitudes` goes in as an SQL
  // expression, either NULL or a literal with its own quotes; the other values are quoted here and
  // must hold no apostrophe.
  void write(const std::string& id, const std::string& journal, const std::string& created,
             const std::string& updated, const std::string& gratitudes = "NULL") {
    auto conn = db::open_connection(db);
    auto r = conn->exec(
        "INSERT INTO daily_entries (id, userId, date, gratitudes, journal, createdAt, updatedAt) "
        "VALUES ('" +
        id + "', '" + kUser + "', '2025-03-01', " + gratitudes + ", '" + journal + "', '" +
        created + "', '" + updated + "')");
    ASSERT_TRUE(r) << r.error().message;
  }
  // The changes since its last export.
  SyncFile export_batch() {
    // The first export has no lower bound and sends every row; later ones start from the previous
    // batch.
    auto batch = export_changes(db, last.empty() ? std::nullopt : std::optional(last), "dev");
    EXPECT_TRUE(batch);
    // Taken from the batch and not from a clock read here, so the next export starts from the time
    // this one recorded.
    last = batch->exportedAt;
    return *batch;
  }
  void import(const SyncFile& batch) {
    auto count = import_changes(db, batch);
    EXPECT_TRUE(count) << count.error().message;
  }
  // Exports since its last export and applies the batch to `to`; answers the batch.
  SyncFile send_to(Device& to) {
    SyncFile batch = export_batch();
    to.import(batch);
    return batch;
  }
  // Gives "count|id|gratitudes|journal|createdAt|updatedAt|". count(*) folds the table into one
  // row, and SQLite fills the plain columns from one of its rows, so they mean something only when
  // the count is 1. Deleted rows are counted, and deletedAt is not shown.
  std::string day() {
    auto conn = db::open_connection(db);
    auto stmt = conn->prepare(
        "SELECT count(*), id, gratitudes, journal, createdAt, updatedAt FROM daily_entries");
    EXPECT_TRUE(stmt->step());
    std::string out;
    for (int i = 0; i < 6; ++i)
      out += (stmt->column_is_null(i) ? "<null>" : stmt->column_text(i)) + "|";
    return out;
  }

  // The order of these members matters: `db` is built from `dir`, which must exist first.
  TempDir dir;
  std::string db = dir.file("journaling.sqlite");
  std::string last;  // the end of its last export
};

TEST(SameDay, BothDevicesEndWithOneRowAndEveryText) {
  // b's clock an hour ahead of the one stamping the merge: the merged row must still win on b.
  const std::string an_hour_ahead = util::format_timestamp(
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
      std::chrono::hours{1});
  // Each side first, then the other: no order may block either device.
  for (const std::string& b_updated : {std::string("2025-03-01T20:00:00+00:00"), an_hour_ahead})
    for (bool a_first : {true, false}) {
      SCOPED_TRACE(b_updated);
      SCOPED_TRACE(a_first ? "a first" : "b first");
      // Fresh databases for each of the four runs, two stamps of b times two orders, so no run
      // sees rows merged by another.
      Device a, b;
      a.write("id-a", "morning on a", "2025-03-01T08:00:00+00:00", "2025-03-01T08:00:00+00:00",
              R"('["tea"]')");
      b.write("id-b", "evening on b", "2025-03-01T20:00:00+00:00", b_updated, R"('["sun","tea"]')");
      std::vector<SyncFile> sent;
      // One round lets each device see the other's row. The second carries over whatever a merge
      // in the first one wrote.
      for (int round = 0; round < 2; ++round) {
        sent.push_back(a_first ? a.send_to(b) : b.send_to(a));
        sent.push_back(a_first ? b.send_to(a) : a.send_to(b));
      }
      const std::string settled = a.day();
      EXPECT_EQ(b.day(), settled);
      // b's row is the later one, so its id stays and its text comes first, with a's text after
      // the separator. Gratitudes are joined without repeats, so "tea" appears once, and createdAt
      // is the earlier of the two, 08:00. The prefix ends before updatedAt, which a merge stamps
      // with the current time.
      EXPECT_TRUE(
          settled.starts_with("1|id-b|[\"sun\",\"tea\"]|evening on b\n\n---\n\nmorning on "
                              "a|2025-03-01T08:00:00+00:00|"))
          << settled;
      // Old batches again, in any order: nothing moves.
      for (const auto& batch : sent)
        for (Device* d : {&a, &b}) ASSERT_TRUE(import_changes(d->db, batch));
      EXPECT_EQ(a.day(), settled);
      EXPECT_EQ(b.day(), settled);
    }
}

TEST(SameDay, LaterRowThatAddsNothingIsTakenWithItsStamp) {
  Device a, b;
  a.write("id-a", "same words", "2025-03-01T08:00:00+00:00", "2025-03-01T10:00:00+00:00");
  b.write("id-b", "same words", "2025-03-01T07:00:00+00:00", "2025-03-01T11:00:00+00:00");
  // The texts are equal, so a has nothing to add to b's later row. It drops id-a and takes id-b
  // with its own 11:00 stamp; a fresh stamp would make the row look changed and send it out again.
  b.send_to(a);
  const std::string b_row =
      "1|id-b|<null>|same words|2025-03-01T07:00:00+00:00|2025-03-01T11:00:00+00:00|";
  EXPECT_EQ(a.day(), b_row);
  a.send_to(b);  // a's old row is gone; b's wins on b as it is
  EXPECT_EQ(b.day(), b_row);
}

// The day written on a, then on b; a syncs, b syncs, a syncs; b goes on writing the day (as the
// page saves it: the whole text it shows) and syncs; a syncs. Both texts must survive on both.
TEST(SameDay, TheDeviceHoldingTheNewerRowKeepsTheOlderText) {
  Device a, b;
  a.write("id-a", "morning on a", "2025-03-01T08:00:00+00:00", "2025-03-01T08:00:00+00:00");
  b.write("id-b", "evening on b", "2025-03-01T08:00:01+00:00", "2025-03-01T08:00:01+00:00");
  // Both batches are made before either is imported, so each device receives the other's row as
  // first written, not an already merged one.
  const SyncFile from_a = a.export_batch();
  const SyncFile from_b = b.export_batch();
  b.import(from_a);  // b holds the newer row
  a.import(from_b);
  // Read after the import, so the text shown must already hold a's words. The save below writes
  // this text plus an addition, and a's words reach the next batch only by being in it.
  auto shown = db::get_entry_by_date(b.db, "2025-03-01");
  ASSERT_TRUE(shown && shown->entry);
  ASSERT_TRUE(db::upsert_daily_entry(b.db, "2025-03-01", std::nullopt, std::nullopt, std::nullopt,
                                     *shown->entry->journal + " And later."));
  a.import(b.export_batch());

  const std::string settled = a.day();
  // day() includes updatedAt, so the rows must agree in their stamp as well as in their text.
  EXPECT_EQ(b.day(), settled);
  EXPECT_NE(settled.find("morning on a"), std::string::npos) << settled;
  EXPECT_NE(settled.find("And later."), std::string::npos) << settled;
  EXPECT_TRUE(settled.starts_with("1|id-b|")) << settled;

  // Another exchange both ways writes nothing on either device: the next one has nothing to send.
  a.send_to(b);
  b.send_to(a);
  EXPECT_EQ(a.day(), settled);
  EXPECT_EQ(b.day(), settled);
  // Empty batches show that importing a row equal to the one held does not stamp it anew.
  // Otherwise the two devices would pass the same day back and forth at every sync.
  EXPECT_TRUE(a.export_batch().changes.empty());
  EXPECT_TRUE(b.export_batch().changes.empty());
}

// A day deleted here but written again elsewhere comes back: the deleted row gives way, whichever
// is newer, so text written after a deletion never stays hidden.
TEST(SameDay, ADayHeldOnlyDeletedGivesWayToTheIncomingRow) {
  // The first stamp lies before the old row's update at 10:00 and its deletion at 11:00, the
  // second after both.
  for (const std::string updated : {"2025-03-01T07:00:00+00:00", "2025-03-01T23:00:00+00:00"}) {
    Device here, there;
    here.write("id-old", "deleted text", "2025-03-01T08:00:00+00:00", "2025-03-01T10:00:00+00:00");
    ASSERT_TRUE(db::open_connection(here.db)->exec(
        "UPDATE daily_entries SET deletedAt = '2025-03-01T11:00:00+00:00'"));
    there.write("id-new", "written again", "2025-03-01T06:00:00+00:00", updated);
    here.import(there.export_batch());
    // The incoming row is taken with its own stamps and without "deleted text", so there was no
    // merge. As day() counts deleted rows too, the leading 1 shows that id-old is gone and not
    // merely hidden.
    EXPECT_EQ(here.day(),
              "1|id-new|<null>|written again|2025-03-01T06:00:00+00:00|" + updated + "|");
    // day() does not show deletedAt, so a second look through the normal read checks that the
    // entry is live.
    auto day = db::get_entry_by_date(here.db, "2025-03-01");
    ASSERT_TRUE(day && day->entry) << updated;
    EXPECT_EQ(day->entry->journal, "written again");
  }
}

// A row stamped by a clock far ahead would make the merge win everywhere for ever: it takes the
// current time before the merge.
TEST(SameDay, ARowHeldFarAheadLendsTheMergeNoStamp) {
  Device here, there;
  here.write("id-a", "mine", "2025-03-01T08:00:00+00:00", "2100-01-01T00:00:00+00:00");
  there.write("id-b", "theirs", "2025-03-01T09:00:00+00:00", "2025-03-01T09:00:00+00:00");
  // Lower bound for the merge stamp, read before the import; the upper bound is read in the last
  // check.
  const std::string before = util::now_timestamp();
  ::testing::internal::CaptureStderr();
  // The import reports a re-stamped row on stderr, so the stream is captured around this one call.
  here.import(there.export_batch());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Re-stamped daily_entries \"id-a\""),
            std::string::npos);
  const std::string day = here.day();
  // Brought back from 2100 to the current time, id-a is still later than the row from March 2025,
  // so it keeps its id and its text comes first.
  EXPECT_TRUE(day.starts_with("1|id-a|<null>|mine\n\n---\n\ntheirs|2025-03-01T08:00:00+00:00|"))
      << day;
  // Cuts out the last field: starting the search at size - 2 skips the closing bar and finds the
  // one before updatedAt, so "...|S|" gives "S|". The bar stays on, which is why the upper bound
  // below gets one too.
  const std::string stamp = day.substr(day.rfind('|', day.size() - 2) + 1);
  EXPECT_TRUE(stamp > before && stamp < util::now_timestamp() + "|") << day;
}

// A merge that would leave the row held here as it is writes nothing and counts nothing.
TEST(SameDay, MergeThatChangesNothingHereIsNotCounted) {
  struct Case {
    const char* name;
    const char* journal;
    const char* updated;
  } const cases[] = {
      {"older, inside the held text", "morning on a", "2025-03-01T07:00:00+00:00"},
      {"older, the held text itself", "evening on b\n\n---\n\nmorning on a",
       "2025-03-01T07:00:00+00:00"},
  };
  for (const auto& c : cases) {
    Device here;
    here.write("id-b", "evening on b\n\n---\n\nmorning on a", "2025-03-01T08:00:00+00:00",
               "2025-03-01T09:00:00+00:00");
    const std::string before = here.day();
    Device there;
    there.write("id-a", c.journal, "2025-03-01T08:00:00+00:00", c.updated);
    auto count = import_changes(here.db, there.export_batch());
    ASSERT_TRUE(count) << c.name;
    // Unlike an outdated change to a row with the same id, which counts as 1, a row with another
    // id that adds nothing to the day counts as 0.
    EXPECT_EQ(*count, 0u) << c.name;
    // The comparison covers updatedAt, so a merge that left the text alone but wrote a new stamp
    // would show here.
    EXPECT_EQ(here.day(), before) << c.name;
  }
}

}  // namespace
}  // namespace journaling_app::sync
