/*
 * Connects the command table to the cloud record client: a handler takes its arguments off the
 * call, makes one client call and turns the Result into a reply. A failure becomes a rejection
 * with the error's message; a success is null, finished JSON text or raw bytes. The argument
 * readers defined first are used twice, in the rows that declare an argument and in the handlers
 * that fetch it, so both places must agree on name and reader.
 */
#include "cloudkit/cloudkit_commands.h"

#include <vector>

#include "cloudkit/native.h"
#include "cloudkit/records.h"

namespace journaling_app::commands {

namespace {

// The cloud record types as arguments: the body takes what their readers read.
constexpr auto CloudTarget = ipc::args::read_by<&cloudkit::target_from_json>();
constexpr auto CloudArtifact = ipc::args::read_by<&cloudkit::artifact_from_json>();
constexpr auto CloudMetadata = ipc::args::read_by<&cloudkit::metadata_from_json>();
constexpr auto CloudOptions = ipc::args::read_by<&cloudkit::process_options_from_json>();

// The answer of a command whose success carries no value: JSON null, or the error text.
ipc::Reply answer_null(const Result<void>& done) {
  if (!done) return ipc::reject(done.error().message);
  return ipc::resolve(nullptr);
}

ipc::Reply cloudkit_ensure_target(const ipc::Call& call) {
  return answer_null(cloudkit::native::ensure_target(call.arg(CloudTarget, "target")));
}

ipc::Reply cloudkit_list_artifacts(const ipc::Call& call) {
  auto listed = cloudkit::native::list_artifacts(call.arg(CloudTarget, "target"));
  if (!listed) return ipc::reject(listed.error().message);
  // The text is already complete JSON with its fields in declared order, so it becomes the reply's
  // body as it stands instead of being passed through ipc::resolve.
  return ipc::Reply{true, cloudkit::to_text(*listed)};
}

ipc::Reply cloudkit_read_artifact(const ipc::Call& call) {
  auto bytes =
      cloudkit::native::read_artifact(call.arg(CloudTarget, "target"), call.text("artifactId"));
  if (!bytes) return ipc::reject(bytes.error().message);
  // Moved, not copied, since one artifact can run to tens of megabytes.
  return ipc::resolve_bytes(std::move(*bytes));
}

ipc::Reply cloudkit_write_artifact(const ipc::Call& call) {
  auto written = cloudkit::native::write_artifact(
      call.arg(CloudTarget, "target"), call.bytes("payload"), call.arg(CloudMetadata, "metadata"));
  if (!written) return ipc::reject(written.error().message);
  return ipc::Reply{true, cloudkit::to_text(*written)};
}

ipc::Reply cloudkit_delete_artifacts(const ipc::Call& call) {
  return answer_null(cloudkit::native::delete_artifacts(call.arg(CloudTarget, "target"),
                                                        call.texts("artifactIds")));
}

ipc::Reply cloudkit_mark_processed(const ipc::Call& call) {
  std::optional<cloudkit::CloudKitProcessOptions> options;
  // Without options the optional stays empty, and the client then writes a JSON null for them in
  // its payload.
  if (const auto* given = call.optional_arg(CloudOptions, "options")) options = *given;
  return answer_null(cloudkit::native::mark_processed(
      call.arg(CloudTarget, "target"), call.arg(CloudArtifact, "artifact"), std::move(options)));
}

}  // namespace

std::span<const ipc::CommandSpec> cloudkit_command_rows() {
  using namespace ipc::rows;
  // Built on the first call and kept until the process ends. The returned span only points into
  // this vector, so the rows must outlive the call and must not change afterwards.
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
