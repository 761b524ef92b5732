#pragma once

#include "ipc/call.h"
#include "ipc/envelope.h"

// App-lock commands.
namespace journaling_app::commands {

ipc::Reply auth_check_configured(const ipc::Call& call);
ipc::Reply auth_setup(const ipc::Call& call);
ipc::Reply auth_unlock(const ipc::Call& call);
ipc::Reply auth_lock(const ipc::Call& call);

}  // namespace journaling_app::commands
