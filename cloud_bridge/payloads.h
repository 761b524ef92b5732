#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// The JSON forms of the bridge's payloads and answers. Readers ignore keys a type does not list and
// read a null optional field as absent; writers sort keys and leave absent fields out.
namespace journaling_app::cloud_bridge {

struct BridgeTargetOptions {
  std::optional<std::string> containerIdentifier;
  std::optional<std::string> databaseScope;
  std::optional<std::string> zoneName;
  std::optional<std::string> subscriptionId;
};

struct BridgeTarget {
  std::string identifier;
  std::optional<BridgeTargetOptions> options;
};

struct BridgeArtifactMetadata {
  std::optional<std::string> deviceId;
  std::optional<std::string> exportedAt;
  std::optional<std::int64_t> changeCount;
  std::optional<std::string> changeToken;
  std::optional<std::string> checksum;
  std::optional<std::string> createdAt;
  std::optional<std::string> modifiedAt;
  std::optional<std::string> zoneName;
  std::optional<std::string> databaseScope;
};

struct BridgeArtifact {
  std::string id;
  BridgeArtifactMetadata metadata;
};

struct BridgeArtifactProcessOptions {
  std::optional<bool> keepRemoteCopy;
  std::optional<std::string> changeToken;
};

struct EnsurePayload {
  BridgeTarget target;
};
using ListPayload = EnsurePayload;

struct ReadPayload {
  BridgeTarget target;
  std::string artifactId;
};

struct WritePayload {
  BridgeTarget target;
  std::optional<std::string> artifactId;
  std::string payload;  // standard Base64
  BridgeArtifactMetadata metadata;
};

struct DeletePayload {
  BridgeTarget target;
  std::vector<std::string> artifactIds;
};

struct MarkPayload {
  BridgeTarget target;
  BridgeArtifact artifact;
  std::optional<BridgeArtifactProcessOptions> options;
};

struct ListResponse {
  std::vector<BridgeArtifact> artifacts;
};

struct ReadResponse {
  std::vector<std::uint8_t> payload;  // written as standard Base64
  BridgeArtifactMetadata metadata;
};

struct WriteResponse {
  BridgeArtifact artifact;
};

// Each reader fails with a text naming the key path and what was wrong.
Result<EnsurePayload> read_ensure_payload(const util::Json& value);
Result<ReadPayload> read_read_payload(const util::Json& value);
Result<WritePayload> read_write_payload(const util::Json& value);
Result<DeletePayload> read_delete_payload(const util::Json& value);
Result<MarkPayload> read_mark_payload(const util::Json& value);

util::Json to_json(const BridgeArtifact& artifact);
util::Json to_json(const ListResponse& response);
// The read answer's text: keys sorted, the Base64 payload placed as it is, since JSON never
// escapes its characters and escaping 20 KB costs more than reading the record.
std::string answer_text(const ReadResponse& response);
util::Json to_json(const WriteResponse& response);
// The answer of ensure_target, delete_artifacts and mark_processed.
util::Json simple_response();

}  // namespace journaling_app::cloud_bridge
