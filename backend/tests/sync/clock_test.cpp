// Stamps that can't be trusted: clocks far ahead, malformed texts, equal stamps on two devices,
// and several versions of one row in one batch.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

// The clock is read at each call, so a stamp is placed relative to the real time of the run. The
// tests stay an hour clear of a day's lead on either side (23 hours is accepted, 25 is not), so a
// slow run can't push a stamp across the limit.
std::string stamp_in(std::chrono::nanoseconds from_now) {
  return util::format_timestamp(util::now_instant() + from_now);
}

// A live version of an entry: the payload is filled and the empty last field means no deletion
// mark. The updated stamp travels beside the payload, not inside it, while createdAt is part of
// the payload.
SyncChange live_entry(const std::string& id, const std::string& date, const std::string& journal,
                      const std::string& updated,
                      const std::string& created = "2025-01-01T00:00:00+00:00") {
  return {std::string(kEntriesTable), id,
          Json{{"id", id},
               {"userId", kUser},
               {"date", date},
               {"journal", journal},
               {"gratitudes", nullptr},
               {"memory", nullptr},
               {"accomplishments", nullptr},
               {"createdAt", created}},
          updated, std::nullopt};
}

SyncChange live_todo(const std::string& id, const std::string& title, std::int64_t completed,
                     const std::string& updated, const std::string& date = "2025-01-01") {
  return {std::string(kTodosTable), id,
          Json{{"id", id},
               {"userId", kUser},
               {"date", date},
               {"title", title},
               {"completed", completed},
               {"createdAt", "2025-01-01T00:00:00+00:00"}},
          updated, std::nullopt};
}

// A deletion carries no payload, only the row's id and two stamps. They are separate parameters so
// that a test can spoil one and keep the other valid.
SyncChange mark(std::string_view table, const std::string& id, const std::string& updated,
                const std::string& deleted) {
  return {std::string(table), id, std::nullopt, updated, deleted};
}

using Clock = SyncTest;

// Of the four changes only e-near is applied, so the count is 1 and held_back is set. The two
// marks on t1 each put a different stamp ahead, which shows that either one alone is enough to
// hold a change.
TEST_F(Clock, ChangesAheadOfTheClockWaitAndNameTheirDevice) {
  // The row has to exist without a mark: its deletedAt staying null is what shows that neither
  // mark got through.
  insert_todo("t1", "call", "2025-01-01T00:00:00+00:00");
  const std::string ahead = stamp_in(std::chrono::hours{25});
  const std::string near = stamp_in(std::chrono::hours{23});
  // The batch's own time is long past, so only the stamps on the changes themselves can hold them
  // back.
  const SyncFile batch{"dev-fast",
                       "2025-01-01T00:00:00+00:00",
                       {live_entry("e-ahead", "2025-02-01", "from the future", ahead),
                        mark(kTodosTable, "t1", "2025-01-02T00:00:00+00:00", ahead),
                        mark(kTodosTable, "t1", ahead, "2025-01-02T00:00:00+00:00"),
                        live_entry("e-near", "2025-02-02", "an hour early", near)}};
  ::testing::internal::CaptureStderr();
  auto done = import_batch(path, batch);
  // Fetched before the assertion, because a failed ASSERT leaves the test at once and a capture
  // still running would make the next CaptureStderr abort the program.
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(done->count, 1u);
  EXPECT_TRUE(done->held_back);
  EXPECT_EQ(query("SELECT group_concat(id) FROM daily_entries"), "e-near");
  EXPECT_EQ(query("SELECT deletedAt FROM todos WHERE id = 't1'"), "<null>");
  EXPECT_NE(warnings.find("\"dev-fast\": daily_entries \"e-ahead\": its updatedAt"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("\"dev-fast\": todos \"t1\": its deletedAt"), std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("\"dev-fast\": todos \"t1\": its updatedAt"), std::string::npos)
      << warnings;

  // Through the page's command the same: not applied, not counted.
  EXPECT_EQ(call_text("apply_changes_to_database", {{"changes", to_json(batch.changes)}}), "1");
  // e-near came in a second time and was counted again, but it lands on its own row, so there is
  // still one entry.
  EXPECT_EQ(query("SELECT count(*) FROM daily_entries"), "1");
}

TEST_F(Clock, RowsHeldFarAheadAreRestampedAndSentAtTheNextExport) {
  insert_entry("e-future", "2025-01-01", "wrong clock", "2100-01-01T00:00:00+00:00");
  insert_entry("e-fine", "2025-01-02", "fine", "2025-01-02T00:00:00+00:00");
  insert_todo("t-gone", "x", "2025-01-02T00:00:00+00:00", "2100-01-01T00:00:00+00:00");
  // This is no time at all, yet as text it sorts after any stamp that begins with a digit.
  insert_todo("t-junk", "y", "zzzz");
  // Twenty hours ahead is within the limit, so this row is sent with its own stamp and no warning
  // is expected for it.
  insert_todo("t-soon", "z", stamp_in(std::chrono::hours{20}));

  ::testing::internal::CaptureStderr();
  auto batch = export_changes(path, "2025-06-01T00:00:00+00:00", "me");
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(batch) << batch.error().message;
  std::vector<std::string> sent;
  for (const SyncChange& change : batch->changes) {
    sent.push_back(change.id);
    if (change.id == "t-soon") continue;
    EXPECT_EQ(change.deletedAt ? *change.deletedAt : change.updatedAt, batch->exportedAt)
        << change.id;
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"e-future", "t-gone", "t-junk", "t-soon"}));
  // The new stamp must be stored as well as sent; otherwise the row would still be far ahead at
  // the next export.
  EXPECT_EQ(query("SELECT updatedAt FROM daily_entries WHERE id = 'e-future'"), batch->exportedAt);
  // Both columns are read as one text: updatedAt was sound and keeps its value, and only the
  // deletedAt from 2100 is replaced.
  EXPECT_EQ(query("SELECT updatedAt || deletedAt FROM todos WHERE id = 't-gone'"),
            "2025-01-02T00:00:00+00:00" + batch->exportedAt);
  for (const char* line :
       {R"(Re-stamped daily_entries "e-future": its updatedAt "2100-01-01T00:00:00+00:00")",
        R"(Re-stamped todos "t-gone": its deletedAt "2100-01-01T00:00:00+00:00")",
        R"(Re-stamped todos "t-junk": its updatedAt "zzzz")"})
    EXPECT_NE(warnings.find(line), std::string::npos) << line << "\n" << warnings;

  // Stamped with the batch's own time: the next export has nothing more to send.
  auto next = export_changes(path, batch->exportedAt, "me");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->changes.size(), 1u);  // t-soon, still ahead of the batch's time
  // A last export time far ahead would hold every change back: every row is sent instead.
  ::testing::internal::CaptureStderr();
  auto all = export_changes(path, "2100-01-01T00:00:00+00:00", "me");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Gathering every row"),
            std::string::npos);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->changes.size(), 5u);
}

TEST_F(Clock, MalformedStampsAreSkippedWithAWarning) {
  struct Case {
    const char* name;
    SyncChange change;
    // Whether the change must reach the table; the count, the row check and the warning check
    // below all follow from this one flag.
    bool applied;
  } const cases[] = {
      {"updatedAt not a time", live_todo("t", "x", 0, "zzzz"), false},
      {"date only", live_todo("t", "x", 0, "2025-01-01"), false},
      {"no zone", live_todo("t", "x", 0, "2025-01-01T10:00:00"), false},
      {"no such day", live_todo("t", "x", 0, "2025-02-30T10:00:00Z"), false},
      {"hour 24", live_todo("t", "x", 0, "2025-01-01T24:00:00Z"), false},
      {"empty fraction", live_todo("t", "x", 0, "2025-01-01T10:00:00.Z"), false},
      {"offset without colon", live_todo("t", "x", 0, "2025-01-01T10:00:00+0100"), false},
      {"deletion mark not a time", mark(kTodosTable, "held", "2025-01-01T00:00:00Z", "zzzz"),
       false},
      {"createdAt not a time",
       [] {
         SyncChange c = live_todo("t", "x", 0, "2025-01-01T00:00:00Z");
         (*c.payload)["createdAt"] = "yesterday";
         return c;
       }(),
       false},
      {"createdAt missing",
       [] {
         SyncChange c = live_todo("t", "x", 0, "2025-01-01T00:00:00Z");
         // A missing key must be refused like an unreadable value, so this case removes it instead
         // of changing it.
         c.payload->erase("createdAt");
         return c;
       }(),
       false},
      // Every form the date-time allows.
      {"a space, an offset", live_todo("t", "x", 0, "2025-01-01 10:00:00-05:30"), true},
      {"lower case, a long fraction", live_todo("t", "x", 0, "2025-01-01t10:00:00.1234567891z"),
       true},
      {"the page's form", live_todo("t", "x", 0, "2025-01-01T10:00:00.123Z"), true},
      {"a leap second", live_todo("t", "x", 0, "2016-12-31T23:59:60Z"), true},
      {"a mark", mark(kTodosTable, "held", "2025-01-01T00:00:00Z", "2025-01-02T00:00:00Z"), true},
  };
  for (const auto& c : cases) {
    // Each case starts from the single unmarked row "held", so a row or mark left by an earlier
    // case can't satisfy the check.
    sql("DELETE FROM todos");
    insert_todo("held", "kept", "2025-01-01T00:00:00+00:00");
    ::testing::internal::CaptureStderr();
    // The batch's export time is "x", which is no time either, and the import must still succeed:
    // a change is judged by its own stamps.
    auto count = import_changes(path, SyncFile{"dev-odd", "x", {c.change}});
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(count) << c.name << ": " << count.error().message;
    EXPECT_EQ(*count, c.applied ? 1u : 0u) << c.name;
    // One query serves both kinds of case: it counts a newly written "t" or a mark that landed on
    // "held". Unmarked, "held" itself counts as 0.
    EXPECT_EQ(query("SELECT count(*) FROM todos WHERE id = 't' OR deletedAt IS NOT NULL"),
              c.applied ? "1" : "0")
        << c.name;
    // Checked in both directions: a skipped change must give the warning, and an applied one must
    // not.
    EXPECT_EQ(warnings.find("is not an RFC 3339 date-time") != std::string::npos, !c.applied)
        << c.name << ": " << warnings;
  }
}

// Two devices that stamp one row alike must still agree on one version: the greater content.
TEST(EqualStamps, SettleOnTheGreaterContentInEitherOrder) {
  const std::string t = "2025-01-01T00:00:00+00:00";
  struct Case {
    const char* name;
    SyncChange lesser, greater;
  } const cases[] = {
      {"todo title", live_todo("t", "alpha", 0, t), live_todo("t", "beta", 0, t)},
      {"todo done", live_todo("t", "same", 0, t), live_todo("t", "same", 1, t)},
      {"todo moved", live_todo("t", "same", 1, t, "2025-01-01"),
       live_todo("t", "same", 0, t, "2025-01-02")},
      {"entry journal", live_entry("e", "2025-01-01", "a", t),
       live_entry("e", "2025-01-01", "b", t)},
      {"entry cleared field",
       [&] {
         SyncChange c = live_entry("e", "2025-01-01", "same", t);
         (*c.payload)["memory"] = nullptr;
         return c;
       }(),
       [&] {
         SyncChange c = live_entry("e", "2025-01-01", "same", t);
         (*c.payload)["memory"] = "";
         return c;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settled;
    for (const auto& order : {std::pair(&c.lesser, &c.greater), std::pair(&c.greater, &c.lesser)}) {
      // A new database for each order, so the second order doesn't meet the row that the first one
      // settled on.
      TempDir dir;
      const std::string db = dir.file("journaling.sqlite");
      ASSERT_TRUE(db::init_database(db));
      // One import per version, so the second is weighed against the stored row and not against a
      // neighbour in its own batch.
      for (const SyncChange* version : {order.first, order.second})
        ASSERT_TRUE(import_changes(db, SyncFile{"d", t, {*version}}));
      // With no last export time nothing is filtered out by age, so the one stored row comes back
      // whatever its stamp.
      auto batch = export_changes(db, std::nullopt, "d");
      ASSERT_TRUE(batch);
      ASSERT_EQ(batch->changes.size(), 1u);
      settled.push_back(util::dump(*batch->changes[0].payload));
    }
    EXPECT_EQ(settled[0], settled[1]) << c.name;
    // Agreement alone would also hold if both orders kept the lesser version, so the winner is
    // checked too.
    EXPECT_EQ(settled[0], util::dump(*c.greater.payload)) << c.name;
  }
}

using Batch = SyncTest;

// A batch can carry several versions of one row (the page applies a pass's batches as one list):
// only the newest is applied, and no deletion mark among them is lost.
TEST_F(Batch, VersionsOfOneRowCollapseToTheNewest) {
  // An hour apart, and both later than the local entry's 09:00, so the order among the versions is
  // never in doubt.
  const std::string t1 = "2025-03-01T10:00:00+00:00", t2 = "2025-03-01T11:00:00+00:00";
  struct Case {
    const char* name;
    std::vector<SyncChange> changes;
    // In SQL, joining text with a null gives null, so the check that reads deletedAt fails if the
    // mark is lost, even when the title is right.
    const char* check;
    const char* expected;
  } const cases[] = {
      // Merged with the first version and stamped now, the day would beat the second one.
      {"a day first written here, two versions from there",
       {live_entry("id-b", "2025-03-01", "first", t1),
        live_entry("id-b", "2025-03-01", "second", t2)},
       "SELECT id || ':' || journal FROM daily_entries",
       "id-b:second\n\n---\n\nmine"},
      {"the same, newest first",
       {live_entry("id-b", "2025-03-01", "second", t2),
        live_entry("id-b", "2025-03-01", "first", t1)},
       "SELECT id || ':' || journal FROM daily_entries",
       "id-b:second\n\n---\n\nmine"},
      {"a mark on an older version",
       {mark(kTodosTable, "t", t1, t1), live_todo("t", "back", 0, t2)},
       "SELECT title || ' ' || deletedAt FROM todos WHERE id = 't'",
       "back 2025-03-01T10:00:00+00:00"},
      {"the newest is a mark: nothing older is written",
       {live_todo("t", "old", 0, t1), mark(kTodosTable, "t", t2, t2)},
       "SELECT count(*) FROM todos WHERE id = 't'",
       "0"},
  };
  for (const auto& c : cases) {
    sql("DELETE FROM daily_entries; DELETE FROM todos");
    insert_entry("id-a", "2025-03-01", "mine", "2025-03-01T09:00:00+00:00");
    auto count = import_changes(path, SyncFile{"d", t2, c.changes});
    ASSERT_TRUE(count) << c.name << ": " << count.error().message;
    EXPECT_EQ(*count, 2u) << c.name;  // every version, as older changes count
    EXPECT_EQ(query(c.check), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace journaling_app::sync
