/*
 * Checks how the feedback state is kept as text rows in the settings table, by writing through one
 * command, reading through the other and looking at the rows with SQL. A set call touches only the
 * fields it is given, so the steps of the first test build on each other and their order matters.
 */
#include <gtest/gtest.h>

#include "journal_fixture.h"

namespace journaling_app::db {
namespace {

using testing::JournalTest;
using util::Json;

using FeedbackState = JournalTest;

TEST_F(FeedbackState, DefaultsAndPartialUpdates) {
  EXPECT_EQ(
      call_text("get_feedback_state"),
      R"({"data":{"firstUseDate":null,"hasPrompted":false,"hasResponded":false},"success":true})");
  EXPECT_EQ(call_text("set_feedback_state"), R"({"data":{},"success":true})");
  EXPECT_EQ(
      call_text("set_feedback_state",
                {{"firstUseDate", nullptr}, {"hasPrompted", nullptr}, {"hasResponded", nullptr}}),
      R"({"data":{},"success":true})");
  // Null arguments count as absent: neither the empty call nor the all-null one may leave a row
  // behind.
  EXPECT_EQ(query("SELECT COUNT(*) FROM settings"), "0");

  data("set_feedback_state", {{"hasPrompted", true}});
  // group_concat joins every row of the table, so this also shows that the two omitted fields
  // wrote nothing.
  EXPECT_EQ(query("SELECT group_concat(key || '=' || value) FROM settings"),
            "feedback_has_prompted=true");
  EXPECT_EQ(data("get_feedback_state"),
            Json({{"firstUseDate", nullptr}, {"hasPrompted", true}, {"hasResponded", false}}));

  data("set_feedback_state", {{"firstUseDate", "sometime in 2024"}, {"hasResponded", false}});
  // An explicit false is stored as its own row, although a missing row would read as false too.
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'feedback_has_responded'"), "false");
  EXPECT_EQ(
      data("get_feedback_state"),
      Json({{"firstUseDate", "sometime in 2024"}, {"hasPrompted", true}, {"hasResponded", false}}));

  data("set_feedback_state", {{"hasPrompted", false}, {"hasResponded", true}});
  EXPECT_EQ(
      data("get_feedback_state"),
      Json({{"firstUseDate", "sometime in 2024"}, {"hasPrompted", false}, {"hasResponded", true}}));
}

TEST_F(FeedbackState, OnlyTheExactTextTrueReadsAsTrue) {
  for (const char* stored : {"TRUE", "True", "1", " true", ""}) {
    // REPLACE swaps the value under the same key, so each round reads only its own text.
    sql(std::string("INSERT OR REPLACE INTO settings VALUES ('feedback_has_prompted', '") + stored +
        "')");
    EXPECT_EQ(data("get_feedback_state")["hasPrompted"], false) << stored;
  }
  // This value is a blob, not text. It must fail the whole read and not pass for false. `call` is
  // used because `data` would fail the test on an error envelope.
  sql("INSERT OR REPLACE INTO settings VALUES ('feedback_has_prompted', X'74727565')");
  const Json answer = call("get_feedback_state");
  EXPECT_EQ(answer["success"], false);
  EXPECT_EQ(answer["code"], "INTERNAL_ERROR");
}

}  // namespace
}  // namespace journaling_app::db
