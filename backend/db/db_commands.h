#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// Journal-store commands: entries, todos, month summary, search reads, feedback state.
namespace journaling_app::commands {

ipc::Reply entries_upsert(const ipc::Call& call);
ipc::Reply entries_get_by_date(const ipc::Call& call);
ipc::Reply calendar_get_month_summary(const ipc::Call& call);
ipc::Reply entries_get_all_for_search(const ipc::Call& call);
ipc::Reply entries_get_by_date_range(const ipc::Call& call);
ipc::Reply todos_create(const ipc::Call& call);
ipc::Reply todos_update(const ipc::Call& call);
ipc::Reply todos_delete(const ipc::Call& call);
ipc::Reply todos_get_by_date(const ipc::Call& call);
ipc::Reply todos_get_all_uncompleted(const ipc::Call& call);
ipc::Reply get_feedback_state(const ipc::Call& call);
ipc::Reply set_feedback_state(const ipc::Call& call);

// The journal store's rows of the program's command table, the backups' included.
std::span<const ipc::CommandSpec> db_command_rows();

}  // namespace journaling_app::commands
