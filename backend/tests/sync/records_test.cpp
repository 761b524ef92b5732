/*
 * Checks how sync changes and batches are read from JSON and written back out as text. Reading is
 * tried on parsed values and on raw text, and the refusals in the case table are compared by their
 * exact message. Writing is compared byte for byte, with a literal or with the generic dump of the
 * same value, so a change in key order or escaping shows up here. The tests share no state and
 * need no order among themselves.
 */
#include <gtest/gtest.h>

#include "sync/records.h"

namespace journaling_app::sync {
namespace {

using util::Json;

// Unknown members such as "x" are ignored, and null for payload or deletedAt reads like leaving
// them out. A change may also come as an array, which needs its five fields in the order table,
// id, payload, updatedAt, deletedAt; four are refused even though the missing one may be null.
TEST(SyncRecords, ChangeReaderAcceptsAndRefuses) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: read
  } const cases[] = {
      {R"({"table":"todos","id":"t","updatedAt":"u"})", nullptr},
      {R"({"table":"todos","id":"t","updatedAt":"u","payload":null,"deletedAt":null,"x":1})",
       nullptr},
      {R"({"table":"todos","id":"t","updatedAt":"u","payload":[1,"a"],"deletedAt":"d"})", nullptr},
      {R"(["todos","t",{"id":"t"},"u",null])", nullptr},
      {R"({"id":"t","updatedAt":"u"})", R"(missing field "table")"},
      {R"({"table":"todos","updatedAt":"u"})", R"(missing field "id")"},
      {R"({"table":"todos","id":"t"})", R"(missing field "updatedAt")"},
      {R"({"table":"todos","id":null,"updatedAt":"u"})",
       R"(field "id": expected a string, found null)"},
      {R"({"table":"todos","id":"t","updatedAt":5})",
       R"(field "updatedAt": expected a string, found a number)"},
      {R"({"table":"todos","id":"t","updatedAt":"u","deletedAt":true})",
       R"(field "deletedAt": expected a string or null, found a boolean)"},
      {R"(["todos","t",null,"u"])", "expected SyncChange as an array of 5 fields, found 4"},
      {R"("todos")", "expected SyncChange as an object, found a string"},
  };
  for (const auto& c : cases) {
    auto change = read_sync_change(Json::parse(c.json));
    if (c.error == nullptr)
      EXPECT_TRUE(change) << c.json << ": " << change.error().message;
    else
      EXPECT_EQ(change ? "<read>" : change.error().message, c.error) << c.json;
  }
  // The second element is empty, so the whole list is refused and the message puts its zero-based
  // index, 1, before the field's own error.
  auto list = read_sync_changes(Json::parse(R"([{"table":"a","id":"1","updatedAt":"u"},{}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, R"(change 1: missing field "table")");
}

TEST(SyncRecords, BatchTextRefusesRepeatedKeysAndTrailingText) {
  const char* good =
      R"({"deviceId":"d","exportedAt":"e","changes":[{"table":"todos","id":"t","updatedAt":"u"}]})";
  EXPECT_TRUE(parse_sync_file(good));
  // White space after the closing brace is still part of a good text; any other trailing
  // character, like the x below, is not.
  EXPECT_TRUE(parse_sync_file(std::string(good) + " \n"));
  // In turn: a key repeated at the top, a key repeated inside a change, text after the object, and
  // a missing "changes".
  for (
      const char* bad : {
          R"({"deviceId":"d","deviceId":"x","exportedAt":"e","changes":[]})",
          R"({"deviceId":"d","exportedAt":"e","changes":[{"table":"t","id":"1","id":"2","updatedAt":"u"}]})",
          R"({"deviceId":"d","exportedAt":"e","changes":[]} x)",
          R"({"deviceId":"d","exportedAt":"e"})",
      }) {
    auto batch = parse_sync_file(bad);
    EXPECT_FALSE(batch) << bad;
  }
  EXPECT_EQ(parse_sync_file(R"({"deviceId":"d","deviceId":"x","exportedAt":"e","changes":[]})")
                .error()
                .message,
            R"(duplicate key "deviceId")");
}

TEST(SyncRecords, BatchTextKeepsDeclaredOrderAnswersSortKeys) {
  // The first payload is built with title before completed, yet the expected text has completed
  // first: keys inside a payload are sorted, while the batch's and change's own fields keep their
  // declared order.
  const SyncFile batch{"dev/1",
                       "2025-03-04T05:06:07.123456+00:00",
                       {{"todos", "t1", Json{{"title", "a \"b\"\n/"}, {"completed", 0}},
                         "2025-01-01T00:00:00+00:00", std::nullopt},
                        {"daily_entries", "e1", std::nullopt, "u", "d"}}};
  const std::string text = batch_text(batch);
  EXPECT_EQ(
      text,
      R"({"deviceId":"dev/1","exportedAt":"2025-03-04T05:06:07.123456+00:00","changes":[)"
      R"({"table":"todos","id":"t1","payload":{"completed":0,"title":"a \"b\"\n/"},)"
      R"("updatedAt":"2025-01-01T00:00:00+00:00","deletedAt":null},)"
      R"({"table":"daily_entries","id":"e1","payload":null,"updatedAt":"u","deletedAt":"d"}]})");
  auto back = parse_sync_file(text);
  ASSERT_TRUE(back) << back.error().message;
  // The round trip is compared as text, which covers the absent payload and deletedAt too, since
  // both are written as null.
  EXPECT_EQ(batch_text(*back), text);

  // The same change as a JSON value has sorted keys, so deletedAt comes first here and last in the
  // batch text.
  EXPECT_EQ(
      util::dump(to_json(batch.changes[1])),
      R"({"deletedAt":"d","id":"e1","payload":null,"table":"daily_entries","updatedAt":"u"})");
}

// The gathering's answer is written straight as text; it must read exactly as the JSON value would
// be written, odd texts included.
TEST(SyncRecords, ChangesAnswerTextIsTheDumpOfTheirValue) {
  // FF and FE cannot occur in UTF-8, and E4 BB are the first two bytes of a three-byte character
  // cut off by the end of the string, so replacement of bad bytes is compared as well.
  const std::string odd =
      "tab\t, quote \", slash \\ /, bell \x07, DEL \x7f, \xC3\xA9, \xF0\x9F\x98\x80, "
      "bad \xFF\xFE, cut \xE4\xBB";
  const std::vector<SyncChange> changes = {
      {"daily_entries", "e1",
       Json{{"journal", odd},
            {"memory", nullptr},
            {"id", "e1"},
            {"completed", -3},
            {"done", true},
            {"list", Json::array({odd, 1.5, Json::object()})}},
       "2025-01-01T00:00:00Z", std::nullopt},
      {"todos", odd, std::nullopt, odd, odd},
      {"daily_entries", "", Json::array(), "", std::nullopt},
  };
  // Takes the first 0, 1, 2 and 3 changes, so the empty list and the separators between changes
  // are covered too.
  for (std::size_t n = 0; n <= changes.size(); ++n) {
    const std::vector<SyncChange> some(changes.begin(),
                                       changes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(changes_answer_text(some), util::dump(to_json(some))) << n << " changes";
  }
}

}  // namespace
}  // namespace journaling_app::sync
