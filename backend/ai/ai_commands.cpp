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

std::span<const ipc::CommandSpec> ai_command_rows() {
  using namespace ipc::rows;
  static const std::vector<ipc::CommandSpec> kRows = {
      {"ai_save_api_key", {{"apiKey", Text}}, G::Nothing, A::Envelope, ai_save_api_key},
      {"ai_clear_api_key", {}, G::Nothing, A::Envelope, ai_clear_api_key},
      {"ai_key_status", {}, G::Nothing, A::Envelope, ai_key_status},
      {"ai_execute_prompt",
       {{"prompt", Text}, {"provider", Text}, {"baseUrl", Text, kOptional}, {"model", Text}},
       G::Nothing,
       A::Envelope,
       ai_execute_prompt},
  };
  return kRows;
}

}  // namespace journaling_app::commands
