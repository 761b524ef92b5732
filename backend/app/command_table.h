#pragma once

#include <span>

#include "ipc/dispatcher.h"

namespace journaling_app::app {

// Every command of the program: the rows of each module, in a fixed order.
std::span<const ipc::CommandSpec> command_table();

}  // namespace journaling_app::app
