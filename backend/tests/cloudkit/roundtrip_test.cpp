// The six cloud commands through the real dispatcher and the real bridge, over a cloud folder in a
// temp dir.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "bridge_api/ck_bridge.h"
#include "cloudkit/cloudkit_commands.h"
#include "support/fifo.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"

namespace journaling_app::cloudkit {
namespace {

using journaling_app::testing::CommandRunner;
using journaling_app::testing::TempDir;
using util::Json;

// The bridge is made once per process, over the folder TAVRIN_CLOUD_DIR names at its first use;
// each test works in a zone of its own there.
std::filesystem::path cloud_dir() {
  static const TempDir kDir;
  static const bool kNamed = ::setenv("TAVRIN_CLOUD_DIR", kDir.file("cloud").c_str(), 1) == 0;
  EXPECT_TRUE(kNamed);
  return kDir.path() / "cloud";
}

TEST(CloudRoundTrip, EnsureWriteListReadAndDelete) {
  cloud_dir();
  CommandRunner runner(commands::cloudkit_command_rows(), ManagedState{});
  const Json target = {{"identifier", "iCloud.com.tavrin.journal"},
                       {"kind", "cloudkit"},
                       {"options",
                        {{"containerIdentifier", "iCloud.com.tavrin.journal"},
                         {"databaseScope", "private"},
                         {"zoneName", "PrivateJournalZone"},
                         {"subscriptionId", "tavrin.sync.subscription"}}}};
  auto call = [&](const std::string& command, Json args) {
    args["target"] = target;
    auto r = runner.call(command, args);
    EXPECT_TRUE(r->resolved()) << command << ": " << r->text();
    return r->text();
  };

  // Before the zone exists, the cloud database says so.
  auto early = runner.call("cloudkit_list_artifacts", {{"target", target}});
  EXPECT_FALSE(early->resolved());
  EXPECT_EQ(early->text(), "Zone not found: \"PrivateJournalZone\"");

  EXPECT_EQ(call("cloudkit_ensure_target", Json::object()), "null");
  EXPECT_EQ(call("cloudkit_ensure_target", Json::object()), "null");
  const std::string written = call(
      "cloudkit_write_artifact", {{"payload", {1, 2, 3, 250}},
                                  {"metadata",
                                   {{"artifactId", "2025-06-01T08-30-00-000Z-dev.tavrin.sync.enc"},
                                    {"deviceId", "dev"},
                                    {"exportedAt", "2025-06-01T08:30:00.000Z"},
                                    {"changeCount", 2}}}});
  const Json artifact = util::parse(written)->at("artifact");
  EXPECT_EQ(artifact.at("id"), "2025-06-01T08-30-00-000Z-dev.tavrin.sync.enc");
  const Json& metadata = artifact.at("metadata");
  EXPECT_TRUE(metadata.at("artifactId").is_null());
  EXPECT_TRUE(metadata.at("recordName").is_null());
  EXPECT_EQ(metadata.at("deviceId"), "dev");
  EXPECT_EQ(metadata.at("exportedAt"), "2025-06-01T08:30:00.000Z");
  EXPECT_EQ(metadata.at("changeCount"), 2);
  EXPECT_EQ(metadata.at("zoneName"), "PrivateJournalZone");
  EXPECT_EQ(metadata.at("databaseScope"), "private");
  EXPECT_TRUE(metadata.at("changeToken").is_string());

  EXPECT_EQ(call("cloudkit_list_artifacts", Json::object()),
            R"({"artifacts":[)" + util::dump(nlohmann::ordered_json::parse(written)["artifact"]) +
                R"(],"nextChangeToken":null})");
  EXPECT_EQ(call("cloudkit_read_artifact", {{"artifactId", artifact.at("id")}}), "[1,2,3,250]");
  EXPECT_EQ(call("cloudkit_mark_processed",
                 {{"artifact", artifact}, {"options", {{"keepRemoteCopy", false}}}}),
            "null");
  EXPECT_EQ(call("cloudkit_delete_artifacts", {{"artifactIds", {artifact.at("id")}}}), "null");
  EXPECT_EQ(call("cloudkit_list_artifacts", Json::object()),
            R"({"artifacts":[],"nextChangeToken":null})");
  auto gone = runner.call("cloudkit_read_artifact",
                          {{"target", target}, {"artifactId", artifact.at("id")}});
  EXPECT_FALSE(gone->resolved());
  EXPECT_EQ(gone->text(), "Record not found: \"2025-06-01T08-30-00-000Z-dev.tavrin.sync.enc\"");
}

// One odd record stops no listing: a count out of the range the commands answer is absent, and the
// record is listed and read; only a file that cannot be read as a record is left out, with a line
// that says so.
TEST(CloudRoundTrip, AnOddCountIsAbsentAndOnlyAnUnreadableRecordIsLeftOut) {
  const auto zone = cloud_dir() / "iCloud.com.tavrin.journal" / "private" / "zones" / "OddZone";
  CommandRunner runner(commands::cloudkit_command_rows(), ManagedState{});
  const Json target = {{"identifier", "iCloud.com.tavrin.journal"},
                       {"options", {{"zoneName", "OddZone"}}}};
  ASSERT_TRUE(runner.call("cloudkit_ensure_target", {{"target", target}})->resolved());
  // Another device's bridge may write any 64-bit count.
  for (const auto& [id, count] : {std::pair<const char*, std::int64_t>{"negative", -5},
                                  {"huge", std::int64_t{1} << 40},
                                  {"fine", 7}}) {
    const std::string payload =
        util::dump(Json{{"artifactId", id},
                        {"metadata", {{"changeCount", count}, {"deviceId", "other"}}},
                        {"payload", "AQI="},
                        {"target", target}});
    char* error = nullptr;
    char* answer = ck_bridge_perform("write_artifact", payload.c_str(), &error);
    EXPECT_EQ(error, nullptr) << error;
    ck_bridge_free(answer);
    ck_bridge_free(error);
  }
  std::ofstream(zone / "junk.record") << "not a record\n";
  // Neither a FIFO (which would block the cloud's worker) nor a link is a record.
  const journaling_app::testing::FifoWithPeer fifo(
      zone / "fifo.record", journaling_app::testing::FifoWithPeer::Peer::writer);
  std::filesystem::create_symlink(zone / "fine.record", zone / "link.record");

  ::testing::internal::CaptureStdout();
  auto listed = runner.call("cloudkit_list_artifacts", {{"target", target}});
  const std::string lines = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(listed->resolved()) << listed->text();
  std::map<std::string, Json> counts;
  const Json answer = listed->json();
  for (const auto& artifact : answer.at("artifacts"))
    counts[artifact.at("id")] = artifact.at("metadata").at("changeCount");
  EXPECT_EQ(counts,
            (std::map<std::string, Json>{{"fine", 7}, {"huge", nullptr}, {"negative", nullptr}}));
  const std::string skipped =
      "[CloudKitBridge] listArtifacts: Warning: skipped a record: Cloud folder: cannot read "
      "record ";
  for (const char* why : {"\"junk\": unreadable record file", "\"fifo\": not a regular file",
                          "\"link\": a symbolic link, which is not followed"})
    EXPECT_NE(lines.find(skipped + why), std::string::npos) << lines;
  for (const char* id : {"negative", "huge"}) {
    auto read = runner.call("cloudkit_read_artifact", {{"target", target}, {"artifactId", id}});
    EXPECT_EQ(read->text(), "[1,2]") << id;
  }
}

}  // namespace
}  // namespace journaling_app::cloudkit
