#include "sync/sync_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply get_changes_from_database(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply apply_changes_to_database(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply get_last_sync_time(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply update_last_sync_time(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply clear_sync_metadata(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply load_sync_config(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply save_sync_config(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply delete_sync_config(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply derive_key(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply encrypt_data(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply decrypt_data(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply read_sync_files(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply read_sync_file(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply write_sync_file(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply delete_sync_files(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply open_folder_dialog(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply sync_setup(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply sync_export(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply sync_import(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply sync_reset(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
