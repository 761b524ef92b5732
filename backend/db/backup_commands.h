#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The whole-journal backups' rows, which db_command_rows() ends with.
std::span<const ipc::CommandSpec> backup_command_rows();

}  // namespace journaling_app::commands
