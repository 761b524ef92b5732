#include "ai/ai_commands.h"

#include <vector>

#include "ai/relay.h"

namespace journaling_app::commands {

ipc::Reply ai_save_api_key(const ipc::Call& call) {
  if (auto r = ai::save_api_key(call.app().keychain, call.text("apiKey")); !r)
    return ipc::envelope_error(ipc::codes::KEY_SAVE_ERROR, r.error().message());
  return ipc::envelope_ok({{"saved", true}});
}

ipc::Reply ai_clear_api_key(const ipc::Call& call) {
  if (auto r = ai::clear_api_key(call.app().keychain); !r)
    return ipc::envelope_error(ipc::codes::KEY_CLEAR_ERROR, r.error().message());
  return ipc::envelope_ok({{"cleared", true}});
}

ipc::Reply ai_key_status(const ipc::Call& call) {
  return ipc::envelope_ok({{"hasKey", ai::has_api_key(call.app().keychain)}});
}

ipc::Reply ai_execute_prompt(const ipc::Call& call) {
  const ai::PromptRequest request{call.text("prompt"), call.text("provider"), call.text("model"),
                                  call.optional_text("baseUrl")};
  auto response = ai::execute_prompt(call.app().keychain, request);
  if (!response)
    return ipc::envelope_error(ipc::codes::PROMPT_EXECUTION_ERROR, response.error().message());
  return ipc::envelope_ok({{"response", *response}});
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
