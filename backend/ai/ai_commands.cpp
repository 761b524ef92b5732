#include "ai/ai_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply ai_save_api_key(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply ai_clear_api_key(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply ai_key_status(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply ai_execute_prompt(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
