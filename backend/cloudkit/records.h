#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// The cloud record store's records at the command boundary and in the bridge's payloads. Each is
// read from JSON (unknown keys dropped at every level), written as text with its fields in declared
// order, or turned into a JSON value with sorted keys; the writers write every field, an absent one
// as null.
namespace journaling_app::cloudkit {

enum class CloudKitTargetKind { cloudkit, unknown };

struct CloudKitTargetOptions {
  std::optional<std::string> containerIdentifier;
  std::optional<std::string> databaseScope;
  std::optional<std::string> zoneName;
  std::optional<std::string> subscriptionId;
};

struct CloudKitTarget {
  std::optional<CloudKitTargetKind> kind;
  std::string identifier;
  std::optional<CloudKitTargetOptions> options;
};

struct CloudKitArtifactMetadata {
  std::optional<std::string> artifactId;
  std::optional<std::string> deviceId;
  std::optional<std::string> exportedAt;
  std::optional<std::uint32_t> changeCount;
  std::optional<std::string> changeToken;
  std::optional<std::string> checksum;
  std::optional<std::string> recordName;
  std::optional<std::string> zoneName;
  std::optional<std::string> databaseScope;
  std::optional<std::string> createdAt;
  std::optional<std::string> modifiedAt;
};

struct CloudKitArtifact {
  std::string id;
  CloudKitArtifactMetadata metadata;
};

struct CloudKitProcessOptions {
  std::optional<bool> keepRemoteCopy;
  std::optional<std::string> changeToken;
};

struct CloudKitListResponse {
  std::vector<CloudKitArtifact> artifacts;
  std::optional<std::string> nextChangeToken;
};

struct CloudKitWriteResponse {
  CloudKitArtifact artifact;
};

// Readers of command arguments: an object, or an array of the field values in declared order
// (trailing optional ones may be left out). The error is the JSON reader's: a missing field, an
// invalid type, an invalid value or an invalid length.
Result<CloudKitTarget> target_from_json(const util::Json& value);
Result<CloudKitArtifactMetadata> metadata_from_json(const util::Json& value);
Result<CloudKitArtifact> artifact_from_json(const util::Json& value);
Result<CloudKitProcessOptions> process_options_from_json(const util::Json& value);

// Readers of the bridge's answers: objects only, at every level.
Result<CloudKitListResponse> list_response_from_json(const util::Json& value);
Result<CloudKitWriteResponse> write_response_from_json(const util::Json& value);

// Sorted keys, as the payloads sent to the bridge are written.
util::Json to_json(const CloudKitTarget& target);
util::Json to_json(const CloudKitArtifactMetadata& metadata);
util::Json to_json(const CloudKitArtifact& artifact);
util::Json to_json(const CloudKitProcessOptions& options);

// Compact text with the fields in declared order, as the command answers are written.
std::string to_text(const CloudKitArtifactMetadata& metadata);
std::string to_text(const CloudKitArtifact& artifact);
std::string to_text(const CloudKitListResponse& response);
std::string to_text(const CloudKitWriteResponse& response);

namespace native {

// The bridge's answer to a read; only the bridge client knows it.
struct BridgeReadResponse {
  std::string payload;  // standard Base64
  std::optional<CloudKitArtifactMetadata> metadata;
};

Result<BridgeReadResponse> read_response_from_json(const util::Json& value);

}  // namespace native

}  // namespace journaling_app::cloudkit
