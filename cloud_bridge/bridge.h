#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud_bridge/cloud_service.h"
#include "cloud_bridge/payloads.h"
#include "util/result.h"
#include "util/task_queue.h"

namespace journaling_app::cloud_bridge {

// How long the bridge waits on the cloud database: each call, and the account status check (which,
// when it runs out, goes on as though the account were available).
struct BridgeTimeouts {
  std::chrono::milliseconds operation_timeout{std::chrono::seconds(90)};
  std::chrono::milliseconds account_status_timeout{std::chrono::seconds(5)};
};

// Where the bridge's progress lines go; standard output in the program, flushed at the end of each
// request.
using LogSink = std::function<void(const std::string& line)>;
void log_to_stdout(const std::string& line);

// Runs the six operations against a cloud service, one request at a time.
class CloudKitBridge {
 public:
  static constexpr std::string_view kRecordType = "EncryptedSyncBlob";
  static constexpr std::string_view kDefaultZoneName = "PrivateJournalZone";
  // The sync group's shared salt. Every device's key is made from it, so a write only ever creates
  // it: one that finds it there saves a new record, which the cloud database refuses.
  static constexpr std::string_view kSharedSaltRecord = "tavrin-sync-salt-v1";

  explicit CloudKitBridge(std::shared_ptr<CloudService> service, BridgeTimeouts timeouts = {},
                          LogSink log = log_to_stdout);

  // The program's one bridge, over the cloud folder; made on first use and kept until the process
  // ends.
  static CloudKitBridge& shared();

  // Runs the named operation on the serial queue; the answer's JSON text or the error text.
  Result<std::string> perform(std::string_view operation, std::string_view payloadJSON);

 private:
  struct Target {
    Database database;
    BridgeTargetOptions options;
  };

  Result<std::string> dispatch(std::string_view operation, std::string_view payloadJSON);

  Result<Target> database(const BridgeTarget& target);
  Result<void> ensure_target(const BridgeTarget& target);
  Result<void> ensure_zone_exists(const Database& db, const ZoneID& zoneID);
  Result<void> ensure_subscription(const Database& db, const std::string& subscriptionId);
  Result<ListResponse> list_artifacts(const BridgeTarget& target);
  Result<ReadResponse> read_artifact(const BridgeTarget& target, const std::string& artifactId);
  Result<WriteResponse> write_artifact(const BridgeTarget& target,
                                       const std::optional<std::string>& artifactId,
                                       std::string_view payload,
                                       const BridgeArtifactMetadata& metadata);
  Result<void> delete_artifacts(const BridgeTarget& target,
                                const std::vector<std::string>& artifactIds);

  ZoneID zone_id(const BridgeTargetOptions& options) const;
  void log(const std::string& line) const { log_(line); }

  const std::shared_ptr<CloudService> service_;
  const BridgeTimeouts timeouts_;
  const LogSink log_;
  // Requests take turns and each runs on its caller's thread, which waits for its turn.
  util::TaskQueue queue_{0, 1};
};

// A record's metadata as the bridge answers it.
BridgeArtifact make_artifact(const Record& record, const BridgeTargetOptions& options);

// ISO 8601 in UTC with whole seconds and the letter Z, such as 2024-05-01T08:30:00Z.
std::optional<std::string> iso8601_string(const std::optional<Instant>& date);

}  // namespace journaling_app::cloud_bridge
