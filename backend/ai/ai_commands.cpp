/*
 * Handles the AI assistant's commands: a handler takes its arguments from the call, passes them
 * with the platform's keychain to an ai:: function and wraps the outcome in an ok or error
 * envelope. The rows at the end bind command names to handlers and declare the arguments, which
 * the handlers read by the same names, so both must change together.
 */
#include "ai/ai_commands.h"

#include <string_view>
#include <vector>

#include "ai/relay.h"

namespace journaling_app::commands {

namespace {

constexpr std::string_view KEY_SAVE_ERROR = "KEY_SAVE_ERROR";
constexpr std::string_view KEY_CLEAR_ERROR = "KEY_CLEAR_ERROR";
constexpr std::string_view PROMPT_EXECUTION_ERROR = "PROMPT_EXECUTION_ERROR";

ipc::Reply ai_save_api_key(const ipc::Call& call) {
  if (auto r = ai::save_api_key(call.platform().keychain, call.text("apiKey")); !r)
    return ipc::envelope_error(KEY_SAVE_ERROR, r.error().message());
  return ipc::envelope_ok({{"saved", true}});
}

ipc::Reply ai_clear_api_key(const ipc::Call& call) {
  if (auto r = ai::clear_api_key(call.platform().keychain); !r)
    return ipc::envelope_error(KEY_CLEAR_ERROR, r.error().message());
  return ipc::envelope_ok({{"cleared", true}});
}

// Cannot fail: with no keychain has_api_key gives false, so the page sees hasKey false and not an
// error.
ipc::Reply ai_key_status(const ipc::Call& call) {
  return ipc::envelope_ok({{"hasKey", ai::has_api_key(call.platform().keychain)}});
}

ipc::Reply ai_execute_prompt(const ipc::Call& call) {
  // Filled by position in PromptRequest's order, which differs from the row's; swapping two of the
  // first three strings would still compile.
  const ai::PromptRequest request{call.text("prompt"), call.text("provider"), call.text("model"),
                                  call.optional_text("baseUrl")};
  auto response = ai::execute_prompt(call.platform().keychain, request);
  if (!response) return ipc::envelope_error(PROMPT_EXECUTION_ERROR, response.error().message());
  return ipc::envelope_ok({{"response", *response}});
}

}  // namespace

std::span<const ipc::CommandSpec> ai_command_rows() {
  using namespace ipc::rows;
  // Static because the returned span only points at these rows.
  static const std::vector<ipc::CommandSpec> kRows = {
      {"ai_save_api_key", {{"apiKey", Text}}, G::Platform, A::Envelope, ai_save_api_key},
      {"ai_clear_api_key", {}, G::Platform, A::Envelope, ai_clear_api_key},
      {"ai_key_status", {}, G::Platform, A::Envelope, ai_key_status},
      {"ai_execute_prompt",
       {{"prompt", Text}, {"provider", Text}, {"baseUrl", Text, kOptional}, {"model", Text}},
       G::Platform,
       A::Envelope,
       ai_execute_prompt},
  };
  return kRows;
}

}  // namespace journaling_app::commands
