#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The cloud record store's rows of the program's command table (raw answers).
std::span<const ipc::CommandSpec> cloudkit_command_rows();

}  // namespace journaling_app::commands
