#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cloudkit/records.h"
#include "util/json.h"
#include "util/result.h"

// The back end's client of the cloud-record bridge: one bridge request per call, its payload built
// from the records, its answer read back into them. Errors are the bridge's texts unchanged, or
// the client's own for an answer it cannot read.
namespace journaling_app::cloudkit::native {

// Runs one bridge operation with `payload` (written with sorted keys): the answer as a JSON value
// (null for no answer or an empty one), or the error text. The only caller of the bridge.
Result<util::Json> perform_bridge(std::string_view operation, const util::Json& payload);

Result<void> ensure_target(CloudKitTarget target);
Result<CloudKitListResponse> list_artifacts(CloudKitTarget target);
Result<std::vector<std::uint8_t>> read_artifact(CloudKitTarget target, std::string artifact_id);
Result<CloudKitWriteResponse> write_artifact(CloudKitTarget target,
                                             std::span<const std::uint8_t> payload,
                                             CloudKitArtifactMetadata metadata);
Result<void> delete_artifacts(CloudKitTarget target, std::vector<std::string> artifact_ids);
Result<void> mark_processed(CloudKitTarget target, CloudKitArtifact artifact,
                            std::optional<CloudKitProcessOptions> options);

}  // namespace journaling_app::cloudkit::native
