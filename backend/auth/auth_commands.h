#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// App-lock commands.
namespace journaling_app::commands {

ipc::Reply auth_check_configured(const ipc::Call& call);
ipc::Reply auth_setup(const ipc::Call& call);
ipc::Reply auth_unlock(const ipc::Call& call);
ipc::Reply auth_lock(const ipc::Call& call);

// The app lock's rows of the program's command table.
std::span<const ipc::CommandSpec> auth_command_rows();

}  // namespace journaling_app::commands
