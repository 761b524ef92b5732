#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// Cloud record store commands (raw answers).
namespace journaling_app::commands {

ipc::Reply cloudkit_ensure_target(const ipc::Call& call);
ipc::Reply cloudkit_list_artifacts(const ipc::Call& call);
ipc::Reply cloudkit_read_artifact(const ipc::Call& call);
ipc::Reply cloudkit_write_artifact(const ipc::Call& call);
ipc::Reply cloudkit_delete_artifacts(const ipc::Call& call);
ipc::Reply cloudkit_mark_processed(const ipc::Call& call);

// The cloud record store's rows of the program's command table.
std::span<const ipc::CommandSpec> cloudkit_command_rows();

}  // namespace journaling_app::commands
