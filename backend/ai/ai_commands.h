#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// AI writing assistant commands.
namespace journaling_app::commands {

ipc::Reply ai_save_api_key(const ipc::Call& call);
ipc::Reply ai_clear_api_key(const ipc::Call& call);
ipc::Reply ai_key_status(const ipc::Call& call);
ipc::Reply ai_execute_prompt(const ipc::Call& call);

// The AI writing assistant's rows of the program's command table.
std::span<const ipc::CommandSpec> ai_command_rows();

}  // namespace journaling_app::commands
