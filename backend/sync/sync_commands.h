#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The sync engine's rows of the program's command table.
std::span<const ipc::CommandSpec> sync_command_rows();

}  // namespace journaling_app::commands
