#include "host/host_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply focus_window(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply toggle_window_visibility(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply set_autostart_enabled(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply get_autostart_enabled(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply open_url(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply register_global_shortcut(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply unregister_global_shortcut(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply trigger_quick_journal_access(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
