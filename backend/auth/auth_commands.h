#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The app lock's rows of the program's command table.
std::span<const ipc::CommandSpec> auth_command_rows();

}  // namespace journaling_app::commands
