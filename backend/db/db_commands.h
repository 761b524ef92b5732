#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The journal store's rows of the program's command table: entries, todos, month summary, search
// reads, feedback state and the whole-journal backups.
std::span<const ipc::CommandSpec> db_command_rows();

}  // namespace journaling_app::commands
