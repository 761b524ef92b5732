#include "db/backup_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply database_export(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply database_export_encrypted(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply database_import(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply database_import_encrypted(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply database_import_from_path(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
