#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// Window, launch-at-login, URL and global-shortcut commands.
namespace journaling_app::commands {

ipc::Reply focus_window(const ipc::Call& call);
ipc::Reply toggle_window_visibility(const ipc::Call& call);
ipc::Reply set_autostart_enabled(const ipc::Call& call);
ipc::Reply get_autostart_enabled(const ipc::Call& call);
ipc::Reply open_url(const ipc::Call& call);
ipc::Reply register_global_shortcut(const ipc::Call& call);
ipc::Reply unregister_global_shortcut(const ipc::Call& call);
ipc::Reply trigger_quick_journal_access(const ipc::Call& call);

// The desktop host's rows of the program's command table.
std::span<const ipc::CommandSpec> host_command_rows();

}  // namespace journaling_app::commands
