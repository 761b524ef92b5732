#include "cloudkit/cloudkit_commands.h"

#include "cloudkit/native.h"
#include "cloudkit/records.h"
#include "ipc/dispatcher.h"

namespace journaling_app::commands {

namespace {

// The cloud record types as arguments: valid when their readers read them.
constexpr ipc::ArgType CloudTarget = ipc::args::read_by<&cloudkit::target_from_json>();
constexpr ipc::ArgType CloudArtifact = ipc::args::read_by<&cloudkit::artifact_from_json>();
constexpr ipc::ArgType CloudMetadata = ipc::args::read_by<&cloudkit::metadata_from_json>();
constexpr ipc::ArgType CloudOptions = ipc::args::read_by<&cloudkit::process_options_from_json>();

// The answer of a command whose success carries no value: JSON null, or the error text.
ipc::Reply answer_null(const Result<void>& done) {
  if (!done) return ipc::reject(done.error().message);
  return ipc::resolve(nullptr);
}

}  // namespace

ipc::Reply cloudkit_ensure_target(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  return answer_null(cloudkit::native::ensure_target(std::move(*target)));
}

ipc::Reply cloudkit_list_artifacts(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  auto listed = cloudkit::native::list_artifacts(std::move(*target));
  if (!listed) return ipc::reject(listed.error().message);
  return ipc::Reply{true, cloudkit::to_text(*listed)};
}

ipc::Reply cloudkit_read_artifact(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  auto bytes = cloudkit::native::read_artifact(std::move(*target), call.text("artifactId"));
  if (!bytes) return ipc::reject(bytes.error().message);
  return ipc::resolve_bytes(std::move(*bytes));
}

ipc::Reply cloudkit_write_artifact(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  auto metadata = cloudkit::metadata_from_json(call.value("metadata"));
  if (!metadata) return ipc::reject(metadata.error().message);
  auto written = cloudkit::native::write_artifact(std::move(*target), call.bytes("payload"),
                                                  std::move(*metadata));
  if (!written) return ipc::reject(written.error().message);
  return ipc::Reply{true, cloudkit::to_text(*written)};
}

ipc::Reply cloudkit_delete_artifacts(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  return answer_null(
      cloudkit::native::delete_artifacts(std::move(*target), call.texts("artifactIds")));
}

ipc::Reply cloudkit_mark_processed(const ipc::Call& call) {
  auto target = cloudkit::target_from_json(call.value("target"));
  if (!target) return ipc::reject(target.error().message);
  auto artifact = cloudkit::artifact_from_json(call.value("artifact"));
  if (!artifact) return ipc::reject(artifact.error().message);
  std::optional<cloudkit::CloudKitProcessOptions> options;
  if (const auto& given = call.value("options"); !given.is_null()) {
    auto read = cloudkit::process_options_from_json(given);
    if (!read) return ipc::reject(read.error().message);
    options = std::move(*read);
  }
  return answer_null(cloudkit::native::mark_processed(std::move(*target), std::move(*artifact),
                                                      std::move(options)));
}

std::span<const ipc::CommandSpec> cloudkit_command_rows() {
  using namespace ipc::rows;
  static const std::vector<ipc::CommandSpec> kRows = {
      {"cloudkit_ensure_target",
       {{"target", CloudTarget}},
       G::Nothing,
       A::Raw,
       cloudkit_ensure_target},
      {"cloudkit_list_artifacts",
       {{"target", CloudTarget}},
       G::Nothing,
       A::Raw,
       cloudkit_list_artifacts},
      {"cloudkit_read_artifact",
       {{"target", CloudTarget}, {"artifactId", Text}},
       G::Nothing,
       A::Raw,
       cloudkit_read_artifact},
      {"cloudkit_write_artifact",
       {{"target", CloudTarget}, {"payload", Bytes}, {"metadata", CloudMetadata}},
       G::Nothing,
       A::Raw,
       cloudkit_write_artifact},
      {"cloudkit_delete_artifacts",
       {{"target", CloudTarget}, {"artifactIds", TextList}},
       G::Nothing,
       A::Raw,
       cloudkit_delete_artifacts},
      {"cloudkit_mark_processed",
       {{"target", CloudTarget}, {"artifact", CloudArtifact}, {"options", CloudOptions, kOptional}},
       G::Nothing,
       A::Raw,
       cloudkit_mark_processed},
  };
  return kRows;
}

}  // namespace journaling_app::commands
