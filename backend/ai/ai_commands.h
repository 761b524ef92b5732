#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

// The AI writing assistant's rows of the program's command table.
std::span<const ipc::CommandSpec> ai_command_rows();

}  // namespace journaling_app::commands
