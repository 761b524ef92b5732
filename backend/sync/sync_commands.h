#pragma once

#include <span>

#include "ipc/call.h"
#include "ipc/dispatcher.h"
#include "ipc/envelope.h"

// Sync engine commands.
namespace journaling_app::commands {

ipc::Reply get_changes_from_database(const ipc::Call& call);
ipc::Reply apply_changes_to_database(const ipc::Call& call);
ipc::Reply get_last_sync_time(const ipc::Call& call);
ipc::Reply update_last_sync_time(const ipc::Call& call);
ipc::Reply clear_sync_metadata(const ipc::Call& call);
ipc::Reply get_applied_sync_records(const ipc::Call& call);
ipc::Reply add_applied_sync_records(const ipc::Call& call);
ipc::Reply load_sync_config(const ipc::Call& call);
ipc::Reply save_sync_config(const ipc::Call& call);
ipc::Reply delete_sync_config(const ipc::Call& call);
ipc::Reply derive_key(const ipc::Call& call);
ipc::Reply encrypt_data(const ipc::Call& call);
ipc::Reply decrypt_data(const ipc::Call& call);
ipc::Reply read_sync_files(const ipc::Call& call);
ipc::Reply read_sync_file(const ipc::Call& call);
ipc::Reply write_sync_file(const ipc::Call& call);
ipc::Reply delete_sync_files(const ipc::Call& call);
ipc::Reply open_folder_dialog(const ipc::Call& call);
ipc::Reply sync_setup(const ipc::Call& call);
ipc::Reply sync_export(const ipc::Call& call);
ipc::Reply sync_import(const ipc::Call& call);
ipc::Reply sync_reset(const ipc::Call& call);

// The sync engine's rows of the program's command table.
std::span<const ipc::CommandSpec> sync_command_rows();

}  // namespace journaling_app::commands
