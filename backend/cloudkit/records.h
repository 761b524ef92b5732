#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace journaling_app::cloudkit {

struct CloudKitTargetOptions {
  std::optional<std::string> containerIdentifier;
  std::optional<std::string> databaseScope;
  std::optional<std::string> zoneName;
  std::optional<std::string> subscriptionId;
};

struct CloudKitTarget {
  std::optional<std::string> kind;  // "cloudkit" or "unknown"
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

// Readers of the wire forms. Optional fields may be missing or null; unknown keys are ignored; a
// field of the wrong type fails with a text naming it.
Result<CloudKitTarget> target_from_json(const util::Json& value);
Result<CloudKitArtifactMetadata> metadata_from_json(const util::Json& value);
Result<CloudKitArtifact> artifact_from_json(const util::Json& value);
Result<CloudKitProcessOptions> process_options_from_json(const util::Json& value);

// Writers keep field order; metadata is written with every field present (null when absent).
nlohmann::ordered_json to_json(const CloudKitTarget& target);
nlohmann::ordered_json to_json(const CloudKitArtifactMetadata& metadata);
nlohmann::ordered_json to_json(const CloudKitArtifact& artifact);

}  // namespace journaling_app::cloudkit
