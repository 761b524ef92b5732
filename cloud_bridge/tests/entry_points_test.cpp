// The two C entry points, over the program's own bridge and a cloud folder in a temp dir.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "bridge_api/ck_bridge.h"
#include "support/temp_dir.h"
#include "util/json.h"

namespace journaling_app::cloud_bridge {
namespace {

using util::Json;

// The program's bridge reads its folder on first use: point it at a temp dir before any test.
class CloudDirEnvironment : public ::testing::Environment {
 public:
  // The final 1 overwrites a value already in the environment, so the tests never touch a folder
  // the user has configured.
  void SetUp() override { ::setenv("TAVRIN_CLOUD_DIR", dir.path().c_str(), 1); }
  // A member of the environment, so the folder lasts for all the tests and not just for one of
  // them.
  journaling_app::testing::TempDir dir;
};
// Registered while globals are initialised, which is before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
auto* const kCloudDirEnvironment =
    static_cast<CloudDirEnvironment*>(::testing::AddGlobalTestEnvironment(new CloudDirEnvironment));

// Optionals keep a null pointer apart from an empty text, which the tests for "one or the other,
// never both" depend on.
struct Answer {
  std::optional<std::string> result;
  std::optional<std::string> error;
};

// Copies both texts before giving the pointers back to ck_bridge_free, which has to be done for
// the result and for the error alike. One of them is normally null, and freeing null is allowed.
Answer call(const char* operation, const char* payload) {
  char* error = nullptr;
  char* result = ck_bridge_perform(operation, payload, &error);
  Answer out;
  if (result != nullptr) out.result = result;
  if (error != nullptr) out.error = error;
  ck_bridge_free(result);
  ck_bridge_free(error);
  return out;
}

Answer call(const char* operation, const Json& payload) {
  // The dumped text is a temporary that lives until the whole call has returned, so the pointer
  // stays valid while it is used.
  return call(operation, util::dump(payload).c_str());
}

// Names a subscription too, so ensure_target makes both a zone and a subscription from it. Each
// test uses its own zone name, as all of them share one cloud folder.
Json target(const std::string& zone) {
  return {{"identifier", "iCloud.com.tavrin.journal"},
          {"kind", "cloudkit"},
          {"options", {{"zoneName", zone}, {"subscriptionId", "tavrin.sync.subscription"}}}};
}

// Names must match exactly: other case, a shortened name and a trailing space are all refused.
TEST(EntryPoints, UnsupportedOperationsFailBeforeThePayloadIsRead) {
  for (const char* name : {"ENSURE_TARGET", "Ensure_target", "", "list", "mark_processed "}) {
    // This payload would fail to parse, so getting the error about the operation shows that the
    // name is checked first.
    const Answer a = call(name, "not json at all");
    EXPECT_FALSE(a.result) << name;
    EXPECT_EQ(a.error, std::string("Unsupported CloudKit operation: ") + name);
  }
  // The name is read as UTF-8, an invalid byte becoming U+FFFD.
  EXPECT_EQ(call("list\xff", "{}").error, "Unsupported CloudKit operation: list\xEF\xBF\xBD");
}

TEST(EntryPoints, AnAnswerOrAnErrorNeverBoth) {
  const Answer ok = call("ensure_target", Json{{"target", target("EntryZone")}});
  EXPECT_EQ(ok.result, R"({"success":true})");
  EXPECT_FALSE(ok.error);

  // A null `error` means that some error text must come back but its wording is the JSON parser's
  // and is not pinned.
  struct Case {
    const char* operation;
    std::string payload;
    const char* error;
  } const cases[] = {
      {"ensure_target", "{", nullptr},
      {"ensure_target", "{}", "missing field `target`"},
      {"read_artifact", util::dump(Json{{"target", target("EntryZone")}}),
       "missing field `artifactId`"},
      // Rejected before the cloud database is reached: the zone does not exist.
      {"write_artifact",
       util::dump(Json{{"metadata", {{"changeCount", "3"}}},
                       {"payload", ""},
                       {"target", target("NoSuchZone")}}),
       "invalid type for `metadata.changeCount`: expected an integer, found string"},
      {"mark_processed", util::dump(Json{{"target", target("EntryZone")}}),
       "missing field `artifact`"},
      {"mark_processed",
       util::dump(Json{{"artifact", {{"id", "a"}}}, {"target", target("EntryZone")}}),
       "missing field `artifact.metadata`"},
      {"mark_processed",
       util::dump(
           Json{{"artifact", {{"metadata", Json::object()}}}, {"target", target("EntryZone")}}),
       "missing field `artifact.id`"},
  };
  // ASSERT on the error comes before it is dereferenced; an absent one would otherwise be read.
  for (const auto& c : cases) {
    const Answer a = call(c.operation, c.payload.c_str());
    EXPECT_FALSE(a.result) << c.payload;
    ASSERT_TRUE(a.error) << c.payload;
    if (c.error != nullptr) {
      EXPECT_EQ(*a.error, c.error);
    }
  }
  // The write with a changeCount of the wrong type was refused on its metadata, so it must not
  // have left a zone directory behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(getenv("TAVRIN_CLOUD_DIR")) /
                                       "iCloud.com.tavrin.journal" / "private" / "zones" /
                                       "NoSuchZone"));

  // Complete arguments this time. The artifact "a" was never written, and marking it still
  // succeeds.
  const Answer marked =
      call("mark_processed", Json{{"artifact", {{"id", "a"}, {"metadata", Json::object()}}},
                                  {"options", {{"keepRemoteCopy", true}}},
                                  {"target", target("EntryZone")}});
  EXPECT_EQ(marked.result, R"({"success":true})");
}

TEST(EntryPoints, NullArgumentsGiveAnErrorText) {
  EXPECT_EQ(call(nullptr, "{}").error, "Missing operation name");
  // The cast picks the overload taking raw text, so the entry point receives a null pointer and
  // not the JSON text "null".
  EXPECT_EQ(call("list_artifacts", static_cast<const char*>(nullptr)).error, "Missing payload");
  // Passing no place for the error is allowed. The payload has no target and so fails, and the
  // caller learns of it from the null result alone.
  EXPECT_EQ(ck_bridge_perform("list_artifacts", "{}", nullptr), nullptr);
  ck_bridge_free(nullptr);
}

// Follows one record through its life. Each later answer is compared with what the write returned,
// so all the operations must describe the record identically, change token and dates included.
TEST(EntryPoints, WriteListReadAndDeleteThroughTheCloudFolder) {
  ASSERT_EQ(call("ensure_target", Json{{"target", target("RoundTrip")}}).result,
            R"({"success":true})");
  // A null artifactId asks for a generated name. The artifactId and recordName inside the metadata
  // must neither become that name nor come back in the answer.
  const Answer written = call("write_artifact", Json{{"artifactId", nullptr},
                                                     {"metadata",
                                                      {{"artifactId", "ignored"},
                                                       {"changeCount", 3},
                                                       {"deviceId", "device-a"},
                                                       {"recordName", "ignored too"}}},
                                                     {"payload", "aGVsbG8="},
                                                     {"target", target("RoundTrip")}});
  ASSERT_TRUE(written.result) << written.error.value_or("");
  const Json artifact = util::parse(*written.result)->at("artifact");
  const std::string id = artifact.at("id");
  // Checks only the length and the characters, 32 upper-case hex digits with four hyphens making
  // 36.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F-]{36}"))) << id;
  const std::string when = "20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
  // The pattern has to match the whole text, so it also fixes which keys appear and their
  // alphabetical order. The token and the two dates differ from run to run and are matched by
  // shape.
  const std::regex metadata(R"(\{"changeCount":3,"changeToken":"[0-9a-f]{16}","createdAt":")" +
                            when + R"(","databaseScope":"private","deviceId":"device-a",)" +
                            R"("modifiedAt":")" + when + R"(","zoneName":"RoundTrip"\})");
  EXPECT_TRUE(std::regex_match(util::dump(artifact.at("metadata")), metadata))
      << artifact.at("metadata");

  const Answer listed = call("list_artifacts", Json{{"target", target("RoundTrip")}});
  ASSERT_TRUE(listed.result) << listed.error.value_or("");
  // The expected text is built from the artifact the write returned, so the listing must hold that
  // one record and nothing more.
  EXPECT_EQ(*listed.result, util::dump(Json{{"artifacts", {artifact}}}));

  const Answer read =
      call("read_artifact", Json{{"artifactId", id}, {"target", target("RoundTrip")}});
  EXPECT_EQ(read.result,
            util::dump(Json{{"metadata", artifact.at("metadata")}, {"payload", "aGVsbG8="}}));

  EXPECT_EQ(
      call("delete_artifacts", Json{{"artifactIds", {id}}, {"target", target("RoundTrip")}}).result,
      R"({"success":true})");
  EXPECT_EQ(call("list_artifacts", Json{{"target", target("RoundTrip")}}).result,
            R"({"artifacts":[]})");
  // With the record gone but the zone still there, the error names the record. The last check uses
  // a zone that was never made and must name the zone instead.
  EXPECT_EQ(call("read_artifact", Json{{"artifactId", id}, {"target", target("RoundTrip")}}).error,
            "Record not found: \"" + id + "\"");
  EXPECT_EQ(call("list_artifacts", Json{{"target", target("Nowhere")}}).error,
            "Zone not found: \"Nowhere\"");
}

}  // namespace
}  // namespace journaling_app::cloud_bridge
