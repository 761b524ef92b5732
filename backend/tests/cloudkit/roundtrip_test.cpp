// The six cloud commands through the real dispatcher and the real bridge, over a cloud folder in a
// temp dir.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cloudkit/cloudkit_commands.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"

namespace journaling_app::cloudkit {
namespace {

using journaling_app::testing::CommandRunner;
using journaling_app::testing::TempDir;
using util::Json;

TEST(CloudRoundTrip, EnsureWriteListReadAndDelete) {
  TempDir dir;
  ::setenv("TAVRIN_CLOUD_DIR", dir.file("cloud").c_str(), 1);  // before the bridge's first use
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

}  // namespace
}  // namespace journaling_app::cloudkit
