#include "cloudkit/cloudkit_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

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

}  // namespace journaling_app::commands
