#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The desktop host's rows of the program's command table: window, launch at login, URLs and
// the global shortcut.
std::span<const ipc::CommandSpec> host_command_rows();

}  // namespace journaling_app::commands
