#include "cloudkit/cloudkit_commands.h"

#include "cloudkit/records.h"
#include "ipc/dispatcher.h"

namespace journaling_app::commands {

namespace {

// The cloud record types as arguments: valid when their readers read them.
constexpr ipc::ArgType CloudTarget = ipc::args::read_by<&cloudkit::target_from_json>();
constexpr ipc::ArgType CloudArtifact = ipc::args::read_by<&cloudkit::artifact_from_json>();
constexpr ipc::ArgType CloudMetadata = ipc::args::read_by<&cloudkit::metadata_from_json>();
constexpr ipc::ArgType CloudOptions = ipc::args::read_by<&cloudkit::process_options_from_json>();

}  // namespace

ipc::Reply cloudkit_ensure_target(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply cloudkit_list_artifacts(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply cloudkit_read_artifact(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply cloudkit_write_artifact(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply cloudkit_delete_artifacts(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply cloudkit_mark_processed(const ipc::Call& call) {
  return ipc::not_available(call);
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
