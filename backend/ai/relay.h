#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/http_client.h"

namespace journaling_app::platform {
class Keychain;
}  // namespace journaling_app::platform

// The AI writing assistant's back end: one API key in the keychain, and each prompt relayed to the
// chosen provider as one POST built from scratch.
namespace journaling_app::ai {

inline constexpr std::string_view kKeychainService = "com.tavrin.journaling.ai";
inline constexpr std::string_view kKeychainAccount = "api_key";

inline constexpr std::string_view SYSTEM_PROMPT =
    "You are a helpful writing assistant. Always output your response directly without any "
    "preamble, explanation, or meta-commentary. Never say things like 'Here is...', 'Sure, "
    "here's...', 'Okay, here's...', or similar phrases. Just provide the requested output "
    "immediately.";

struct AiError {
  enum class Kind { Keychain, Network, InvalidResponse };
  Kind kind;
  std::string text;

  // "Keychain error: …", "Network error: …" or "Invalid response: …".
  std::string message() const;
};

template <typename T>
using AiResult = std::expected<T, AiError>;

enum class ProviderStyle { ChatCompletions, Messages, GenerateContent };

// Where a prompt goes: the style of the provider named (compared byte for byte) and the base URL,
// the given one verbatim or the provider's default. An unknown name goes to OpenAI's default and
// ignores a given base URL.
struct Endpoint {
  ProviderStyle style;
  std::string base_url;
};
Endpoint resolve_endpoint(std::string_view provider, const std::optional<std::string>& base_url);

// Key storage. `keychain` may be null (no keychain in this process): every call then fails.
AiResult<void> save_api_key(platform::Keychain* keychain, std::string_view key);
AiResult<void> clear_api_key(platform::Keychain* keychain);
bool has_api_key(platform::Keychain* keychain);
AiResult<std::string> get_api_key(platform::Keychain* keychain);

struct PromptRequest {
  std::string prompt;
  std::string provider;
  std::string model;
  std::optional<std::string> base_url;  // present even when empty
};

// Reads the key, sends the prompt in the provider's style and returns the answer text untrimmed.
// Nothing is sent without a usable key.
AiResult<std::string> execute_prompt(platform::Keychain* keychain, const PromptRequest& request,
                                     const HttpOptions& options = {});

// One builder per style: URL, headers and body, sent, and the answer taken from its path.
AiResult<std::string> execute_openai_compatible_prompt(std::string_view base_url,
                                                       std::string_view authorization,
                                                       std::string_view model,
                                                       std::string_view prompt,
                                                       const HttpOptions& options = {});
AiResult<std::string> execute_claude_prompt(std::string_view base_url, std::string_view key,
                                            std::string_view model, std::string_view prompt,
                                            const HttpOptions& options = {});
AiResult<std::string> execute_gemini_prompt(std::string_view base_url, std::string_view key,
                                            std::string_view model, std::string_view prompt,
                                            const HttpOptions& options = {});

}  // namespace journaling_app::ai
