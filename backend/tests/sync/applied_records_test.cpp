/*
 * Drives the commands that keep the set of applied sync records, each a name with its change tag.
 * Answers are compared as text, so the JSON shape and the wording of errors are part of what is
 * checked. Records gather across calls until the sync metadata is cleared.
 */
#include <gtest/gtest.h>

#include <string>

#include "sync_fixture.h"

namespace journaling_app::sync {
namespace {

using testing::answer_of;
using testing::SyncTest;
using util::Json;

using AppliedRecords = SyncTest;

// The name is the key: b is added first but listed after a, and its second tag, t2, replaces t1
// instead of adding a row. The unknown field "extra" is dropped, and an empty list is accepted and
// changes nothing.
TEST_F(AppliedRecords, AreAddedListedByNameAndReplacedByName) {
  EXPECT_EQ(call_text("get_applied_sync_records"), "[]");
  EXPECT_EQ(call_text("add_applied_sync_records",
                      {{"records",
                        {{{"name", "b.tavrin.sync.enc"}, {"changeTag", "t1"}},
                         {{"changeTag", "t9"}, {"name", "a.tavrin.sync.enc"}, {"extra", 1}}}}}),
            "null");
  EXPECT_EQ(call_text("add_applied_sync_records",
                      {{"records", {{{"name", "b.tavrin.sync.enc"}, {"changeTag", "t2"}}}}}),
            "null");
  EXPECT_EQ(call_text("add_applied_sync_records", {{"records", Json::array()}}), "null");
  EXPECT_EQ(call_text("get_applied_sync_records"),
            R"([{"changeTag":"t9","name":"a.tavrin.sync.enc"},)"
            R"({"changeTag":"t2","name":"b.tavrin.sync.enc"}])");
}

TEST_F(AppliedRecords, AnythingButAListOfNamesAndTagsIsRefusedWhole) {
  const std::pair<Json, const char*> cases[] = {
      {Json::object(), "expected a list of records, found an object"},
      {nullptr, "expected a list of records, found null"},
      {Json::array({{{"name", "a"}}}), "record 0: missing field \"changeTag\""},
      {Json::array({{{"name", "a"}, {"changeTag", "t"}}, {{"name", 1}, {"changeTag", "t"}}}),
       "record 1: field \"name\": expected a string, found a number"},
      {Json::array({"a"}), "record 0: expected AppliedRecord as an object, found a string"},
  };
  for (const auto& [records, message] : cases)
    EXPECT_EQ(answer_of(runner, "add_applied_sync_records", {{"records", records}}),
              std::string("rejected: Invalid records format: ") + message)
        << records;
  // Record 0 of the fourth case was valid, so the empty set shows that nothing ahead of a bad
  // record is kept.
  EXPECT_EQ(call_text("get_applied_sync_records"), "[]");
  // Leaving the key out has its own text, unlike a null value, which gets the format message.
  EXPECT_EQ(answer_of(runner, "add_applied_sync_records"),
            "rejected: command add_applied_sync_records missing required key records");
}

// Forgetting the sync state (reset, another salt) forgets what was applied: every record is read
// again at the next pass.
TEST_F(AppliedRecords, ClearingTheSyncMetadataEmptiesTheSet) {
  call("add_applied_sync_records", {{"records", {{{"name", "r"}, {"changeTag", "t"}}}}});
  call("update_last_sync_time", {{"deviceId", "d"}, {"timestamp", "2025-01-01T00:00:00Z"}});
  EXPECT_EQ(call_text("clear_sync_metadata"), R"({"success":true})");
  EXPECT_EQ(call_text("get_applied_sync_records"), "[]");
  EXPECT_EQ(call_text("get_last_sync_time", {{"deviceId", "d"}}), "null");
}

}  // namespace
}  // namespace journaling_app::sync
