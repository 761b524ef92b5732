#include "auth/auth_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply auth_check_configured(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply auth_setup(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply auth_unlock(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply auth_lock(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
