// The six cloud commands through the dispatcher, over the fake bridge: what reaches the bridge and
// what goes back to the front end.
#include <gtest/gtest.h>

#include "cloudkit/cloudkit_commands.h"
#include "fake_bridge.h"
#include "support/recording_resolver.h"

namespace journaling_app::cloudkit {
namespace {

using journaling_app::testing::CommandRunner;
using testing::FakeBridge;
using util::Json;

// The kind is in the exact lower case that reads as known, so rejections in the tables come from
// the other arguments.
const Json kTarget = {{"identifier", "iCloud.com.tavrin.journal"}, {"kind", "cloudkit"}};

// The fixture resets the fake for each test but doesn't compare its counters; the last test does
// that itself. The commands run with an empty ManagedState, as they take what they need from their
// arguments.
class CloudCommands : public ::testing::Test {
 protected:
  CloudCommands() : fake(FakeBridge::reset()) {}

  std::shared_ptr<journaling_app::testing::RecordingResolver> call(const std::string& command,
                                                                   const Json& args) {
    return runner.call(command, args);
  }
  // Copies the payload while holding the mutex under which the bridge function adds calls, so the
  // text stays valid afterwards. With no call recorded it gives a readable marker instead of using
  // back() on an empty vector.
  std::string sent() const {
    std::lock_guard lock(FakeBridge::mutex());
    return fake.calls.empty() ? "(nothing)" : fake.calls.back().payload;
  }

  FakeBridge& fake;
  CommandRunner runner{commands::cloudkit_command_rows(), ManagedState{}};
};

TEST_F(CloudCommands, ArgumentsThatDoNotReadNeverReachTheBridge) {
  // Two kinds of rejection are expected. A required key that is absent, or a target given as null,
  // is reported as missing; a value of the wrong type or range names the argument and the command.
  // For the payload, 256 is the first number that no longer fits a byte.
  struct Case {
    const char* command;
    Json args;
    const char* rejection;
  } const cases[] = {
      {"cloudkit_ensure_target", Json::object(),
       "command cloudkit_ensure_target missing required key target"},
      {"cloudkit_ensure_target",
       {{"target", nullptr}},
       "command cloudkit_ensure_target missing required key target"},
      {"cloudkit_ensure_target",
       {{"target", "iCloud.x"}},
       "invalid args `target` for command `cloudkit_ensure_target`: invalid type: string "
       "\"iCloud.x\", expected struct CloudKitTarget"},
      {"cloudkit_list_artifacts",
       {{"target", 5}},
       "invalid args `target` for command `cloudkit_list_artifacts`: invalid type: integer `5`, "
       "expected struct CloudKitTarget"},
      {"cloudkit_list_artifacts",
       {{"target", {{"identifier", "x"}, {"kind", 1}}}},
       "invalid args `target` for command `cloudkit_list_artifacts`: invalid type: integer `1`, "
       "expected variant identifier"},
      {"cloudkit_write_artifact",
       {{"target", kTarget}, {"payload", {1}}},
       "command cloudkit_write_artifact missing required key metadata"},
      {"cloudkit_write_artifact",
       {{"target", kTarget}, {"payload", {1}}, {"metadata", {{"deviceId", 5}}}},
       "invalid args `metadata` for command `cloudkit_write_artifact`: invalid type: integer `5`, "
       "expected a string"},
      {"cloudkit_write_artifact",
       {{"target", kTarget}, {"payload", {256}}, {"metadata", Json::object()}},
       "invalid args `payload` for command `cloudkit_write_artifact`: invalid value: number 256, "
       "expected u8"},
      {"cloudkit_mark_processed",
       {{"target", kTarget}},
       "command cloudkit_mark_processed missing required key artifact"},
      {"cloudkit_delete_artifacts",
       {{"target", kTarget}, {"artifactIds", {"a", 1}}},
       "invalid args `artifactIds` for command `cloudkit_delete_artifacts`: invalid type: number "
       "1, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    // A bad argument rejects the call, and the rejection is the bare message rather than a JSON
    // object.
    EXPECT_FALSE(r->resolved()) << c.args;
    EXPECT_EQ(r->text(), c.rejection);
  }
  // Checked once after the loop, so a single case that got through would be enough to fail it.
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(CloudCommands, RecordsReachTheBridgeAsTheyWereRead) {
  // The zoneName sits beside the identifier instead of inside options, so it is an unknown key and
  // must not show up in the payload. The kind differs from the known one in case and goes out as
  // "unknown".
  ASSERT_TRUE(
      call("cloudkit_ensure_target",
           {{"target", {{"identifier", "c"}, {"kind", "CloudKit"}, {"zoneName", "dropped"}}}})
          ->resolved());
  EXPECT_EQ(sent(), R"({"target":{"identifier":"c","kind":"unknown","options":null}})");

  // Options left out, or given as null: the bridge gets null. (The artifact comes in its array
  // form.)
  for (bool given_as_null : {false, true}) {
    // The first pass leaves the options key out and the second sets it to null; both must be
    // accepted. The array ["a", {}] fills id and metadata by position.
    Json args = {{"target", {{"identifier", "c"}}},
                 {"artifact", Json::array({"a", Json::object()})}};
    if (given_as_null) args["options"] = nullptr;
    auto r = call("cloudkit_mark_processed", args);
    ASSERT_TRUE(r->resolved()) << r->text();
    // A command with nothing to return resolves with the JSON text null.
    EXPECT_EQ(r->text(), "null");
    EXPECT_NE(sent().find(R"("options":null)"), std::string::npos) << sent();
  }

  // The fake's default answer has no artifact field, which the write response requires.
  fake.result = R"({"artifact":{"id":"x","metadata":{}}})";
  auto written =
      call("cloudkit_write_artifact", {{"target", {{"identifier", "c"}}},
                                       {"payload", {104, 105}},
                                       {"metadata", {{"deviceId", ""}, {"payload", "dropped"}}}});
  ASSERT_TRUE(written->resolved()) << written->text();
  // The bytes 104 and 105 are "hi", sent as "aGk=". An empty deviceId stays an empty string and is
  // not turned into null, and the stray payload key inside the metadata is gone.
  EXPECT_EQ(sent(), R"({"artifactId":null,"metadata":{"artifactId":null,"changeCount":null,)"
                    R"("changeToken":null,"checksum":null,"createdAt":null,"databaseScope":null,)"
                    R"("deviceId":"","exportedAt":null,"modifiedAt":null,"recordName":null,)"
                    R"("zoneName":null},"payload":"aGk=","target":{"identifier":"c","kind":null,)"
                    R"("options":null}})");
}

TEST_F(CloudCommands, AnswersGoBackRawWithFieldsInDeclaredOrder) {
  // The fake gives these fields sorted and without the empty ones, while this text has them in
  // declared order with nulls. Passing the bridge's text straight through would therefore fail.
  const std::string metadata =
      R"({"artifactId":null,"deviceId":"d","exportedAt":null,"changeCount":2,)"
      R"("changeToken":"t","checksum":null,"recordName":null,"zoneName":"Z",)"
      R"("databaseScope":"private","createdAt":null,"modifiedAt":null})";
  fake.result = R"({"artifacts":[{"id":"a","metadata":{"changeCount":2,"changeToken":"t",)"
                R"("databaseScope":"private","deviceId":"d","zoneName":"Z"}}]})";
  auto listed = call("cloudkit_list_artifacts", {{"target", kTarget}});
  ASSERT_TRUE(listed->resolved()) << listed->text();
  // The bridge left nextChangeToken out, yet the front end still receives the key, as null.
  EXPECT_EQ(listed->text(),
            R"({"artifacts":[{"id":"a","metadata":)" + metadata + R"(}],"nextChangeToken":null})");

  fake.result = R"({"artifact":{"id":"a","metadata":{"changeCount":2,"changeToken":"t",)"
                R"("databaseScope":"private","deviceId":"d","zoneName":"Z"}}})";
  auto written = call("cloudkit_write_artifact",
                      {{"target", kTarget}, {"payload", {1}}, {"metadata", Json::object()}});
  // The metadata sent was empty, so the values here can come only from the bridge's answer.
  EXPECT_EQ(written->text(), R"({"artifact":{"id":"a","metadata":)" + metadata + "}}");

  // "AP8=" decodes to the bytes 0x00 and 0xFF, the two ends of the range. The front end gets them
  // as a number array, not as Base64.
  fake.result = R"({"metadata":{},"payload":"AP8="})";
  auto read = call("cloudkit_read_artifact", {{"target", kTarget}, {"artifactId", "a"}});
  EXPECT_EQ(read->text(), "[0,255]");

  fake.result = R"({"success":true})";
  for (const char* command : {"cloudkit_ensure_target", "cloudkit_delete_artifacts"}) {
    // One argument object serves both commands: deleting needs artifactIds, and ensuring the
    // target ignores the extra key.
    auto r = call(command, {{"target", kTarget}, {"artifactIds", Json::array()}});
    EXPECT_TRUE(r->resolved());
    // The bridge's success object is not passed on.
    EXPECT_EQ(r->text(), "null");
  }

  // The success result set above is still in place, so this call hands out two texts and the error
  // must win.
  fake.error = "Record missing payload data";
  auto failed = call("cloudkit_read_artifact", {{"target", kTarget}, {"artifactId", "a"}});
  EXPECT_FALSE(failed->resolved());
  // The message goes back as plain text, without JSON quotes.
  EXPECT_EQ(failed->text(), "Record missing payload data");
  std::lock_guard lock(FakeBridge::mutex());
  // Five calls gave one text each and the failed one gave two, so seven were handed out and seven
  // must be back.
  EXPECT_EQ(fake.freed, fake.handed_out);
}

}  // namespace
}  // namespace journaling_app::cloudkit
