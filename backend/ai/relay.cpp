/*
 * Keeps one API key in the keychain and relays prompts to an AI provider. execute_prompt reads the
 * key, lets resolve_endpoint pick the request style and base URL, and calls the builder for that
 * style. The builders differ in where they put the key, the system prompt and the model; all of
 * them end in send, which posts the request, sorts failures into AiError kinds and follows a path
 * through the JSON answer to its text. Text quoted from an answer goes through from_answer, which
 * takes out the key and shortens it.
 */
#include "ai/relay.h"

#include <cctype>
#include <initializer_list>

#include "platform/keychain.h"
#include "util/file.h"
#include "util/json.h"
#include "util/utf8.h"

namespace journaling_app::ai {

namespace {

using util::Json;

constexpr std::string_view kOpenAiBaseUrl = "https://api.openai.com/v1";
constexpr std::string_view kNoKeychain = "no keychain is available";

struct Provider {
  std::string_view name;
  ProviderStyle style;
  std::string_view default_base_url;
};

// Base URLs carry the version segment and no final slash, because the builders append paths such
// as "/chat/completions". A new provider that speaks one of the three styles needs only a row
// here.
constexpr Provider kProviders[] = {
    {"openai", ProviderStyle::ChatCompletions, kOpenAiBaseUrl},
    {"grok", ProviderStyle::ChatCompletions, "https://api.x.ai/v1"},
    {"mistral", ProviderStyle::ChatCompletions, "https://api.mistral.ai/v1"},
    {"openai-compatible", ProviderStyle::ChatCompletions, kOpenAiBaseUrl},
    {"claude", ProviderStyle::Messages, "https://api.anthropic.com/v1"},
    {"gemini", ProviderStyle::GenerateContent, "https://generativelanguage.googleapis.com/v1beta"},
};

std::unexpected<AiError> keychain_error(std::string text) {
  return std::unexpected(AiError{AiError::Kind::Keychain, std::move(text)});
}
std::unexpected<AiError> network_error(std::string text) {
  return std::unexpected(AiError{AiError::Kind::Network, std::move(text)});
}
std::unexpected<AiError> invalid_response(std::string text) {
  return std::unexpected(AiError{AiError::Kind::InvalidResponse, std::move(text)});
}

// A step of an answer path into the first element of a list (which must not be empty); any other
// step names an object member.
constexpr std::string_view kFirst = "";

// Walks the path step by step and returns null as soon as a step does not fit. On
// {"choices":[{"message":{"content":"Hi"}}]} the path "choices", kFirst, "message", "content" ends
// at "Hi". The result points into root, so root must outlive it.
const Json* follow(const Json& root, std::initializer_list<std::string_view> path) {
  const Json* at = &root;
  for (std::string_view step : path) {
    if (step == kFirst) {
      if (!at->is_array() || at->empty()) return nullptr;
      at = &at->front();
    } else {
      if (!at->is_object()) return nullptr;
      auto it = at->find(step);
      if (it == at->end()) return nullptr;
      at = &*it;
    }
  }
  return at;
}

// An answer's text quoted in an error: at most this many characters of it reach the page.
constexpr std::size_t kQuotedAnswerChars = 2000;
constexpr std::string_view kKeyRemoved = "[API key removed]";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again: the key "API" would otherwise loop forever on the marker. An empty search
// text matches everywhere and is turned away first, which also covers an encoding that came back
// empty.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Text built from an answer, fit to leave the relay: every copy of the key the provider may have
// echoed (as sent, or percent-encoded with either case of hex digits) removed first, so that no
// part of one survives the cut to kQuotedAnswerChars characters that follows.
std::string from_answer(std::string text, std::string_view key) {
  if (!key.empty()) {
    const std::string encoded = percent_encode(key);
    // Only the two digits after a '%' are lowered, as the rest of the key is case-sensitive: "A/b"
    // is sent as "A%2Fb" and may come back as "A%2fb".
    std::string lower = encoded;
    for (std::size_t i = 0; i < lower.size(); ++i)
      if (lower[i] == '%' && i + 2 < lower.size())
        for (std::size_t j = i + 1; j <= i + 2; ++j)
          lower[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[j])));
    // The longer forms first: the key itself may be part of its encoded form.
    for (std::string_view form : {std::string_view(encoded), std::string_view(lower), key})
      replace_all(text, form, kKeyRemoved);
  }
  // Counts characters, not bytes, and moves by whole sequences, so the cut never splits one; an
  // invalid stretch counts as one character. The limit is tested only while text remains: 2000
  // characters come back whole, 2001 become 2000 and an ellipsis.
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size(); ++chars) {
    if (chars == kQuotedAnswerChars) return text.substr(0, at) + "\u2026";
    std::size_t bad = 0;
    const std::size_t n = util::utf8_sequence_at(text, at, bad);
    at += n > 0 ? n : bad;
  }
  return text;
}

// The key is passed only so that it can be removed from error texts; the request already carries
// it where the provider expects it.
AiResult<std::string> send(const HttpRequest& request,
                           std::initializer_list<std::string_view> answer_path,
                           std::string_view key, const HttpOptions& options) {
  auto response = http_post(request, options);
  if (!response) {
    if (response.error().kind == HttpError::Kind::ClientNotBuilt)
      return network_error("Failed to create client: " + response.error().text);
    return network_error("Request failed: " + response.error().text);
  }
  // Tested before the body's own faults, so an oversized or broken error page is still reported by
  // its status. Redirects land here too, since http_post does not follow them.
  if (response->status < 200 || response->status > 299) {
    // A body that broke off is not quoted at all. One cut at the size limit has no body_error and
    // is quoted like a complete one.
    const std::string body =
        response->body_error ? "Unknown error" : from_answer(std::move(response->body), key);
    return network_error("API returned error " + status_text(response->status) + ": " + body);
  }
  // Has to precede parsing: the truncated body would fail there with a misleading syntax error.
  if (response->body_too_large)
    return invalid_response("the answer is " + util::larger_than(options.max_body_bytes));
  if (response->body_error)
    return invalid_response("Failed to parse response: " + *response->body_error);
  auto json = util::parse(response->body);
  // The parser's message may quote part of the answer, so it is treated like the answer itself.
  if (!json)
    return invalid_response("Failed to parse response: " +
                            from_answer(std::move(json.error().message), key));
  // A missing member, an empty list and a value that is no string all give the same error; an
  // empty string counts as an answer.
  const Json* answer = follow(*json, answer_path);
  if (answer == nullptr || !answer->is_string()) return invalid_response("No content in response");
  // Copied out because answer points into json, which ends with this function.
  return answer->get<std::string>();
}

constexpr std::string_view kJsonContent = "application/json";

}  // namespace

// The prefix names the kind and text names the step, as in "Keychain error: Failed to store in
// keychain: no keychain is available".
std::string AiError::message() const {
  switch (kind) {
    case Kind::Keychain:
      return "Keychain error: " + text;
    case Kind::Network:
      return "Network error: " + text;
    case Kind::InvalidResponse:
      return "Invalid response: " + text;
  }
  return text;
}

// value_or falls back only when no base URL was given; an empty one counts as given and is used as
// it stands.
Endpoint resolve_endpoint(std::string_view provider, const std::optional<std::string>& base_url) {
  for (const Provider& p : kProviders) {
    if (p.name == provider) return {p.style, base_url.value_or(std::string(p.default_base_url))};
  }
  return {ProviderStyle::ChatCompletions, std::string(kOpenAiBaseUrl)};
}

AiResult<void> save_api_key(platform::Keychain* keychain, std::string_view key) {
  if (keychain == nullptr)
    return keychain_error(std::string("Failed to store in keychain: ") + std::string(kNoKeychain));
  // The earlier item goes first whatever happens to it; the new one is then added.
  (void)keychain->remove(kKeychainService, kKeychainAccount);
  // Only this result decides the outcome; a failed removal above is ignored, so having nothing to
  // remove cannot block a first save.
  if (auto r = keychain->set(kKeychainService, kKeychainAccount, key); !r)
    return keychain_error("Failed to store in keychain: " + r.error().message);
  return {};
}

AiResult<void> clear_api_key(platform::Keychain* keychain) {
  if (keychain == nullptr)
    return keychain_error("Failed to delete from keychain: " + std::string(kNoKeychain));
  if (auto r = keychain->remove(kKeychainService, kKeychainAccount); !r)
    return keychain_error("Failed to delete from keychain: " + r.error().message);
  return {};
}

// A failed read also counts as no key. True means only that a value is stored: get_api_key may
// still refuse it for invalid UTF-8.
bool has_api_key(platform::Keychain* keychain) {
  return keychain != nullptr && keychain->get(kKeychainService, kKeychainAccount).has_value();
}

AiResult<std::string> get_api_key(platform::Keychain* keychain) {
  if (keychain == nullptr)
    return keychain_error("Failed to retrieve from keychain: " + std::string(kNoKeychain));
  auto stored = keychain->get(kKeychainService, kKeychainAccount);
  if (!stored) return keychain_error("Failed to retrieve from keychain: " + stored.error().message);
  if (auto fault = util::utf8_error(*stored))
    return keychain_error("Invalid UTF-8 in keychain: " + *fault);
  return std::move(*stored);
}

AiResult<std::string> execute_prompt(platform::Keychain* keychain, const PromptRequest& request,
                                     const HttpOptions& options) {
  // A keychain failure ends the call here, before an endpoint is chosen or a connection made.
  auto key = get_api_key(keychain);
  if (!key) return std::unexpected(key.error());
  // Such a key would split a header or the query; the text must not repeat the key.
  if (key->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    return network_error("Request failed: the API key holds a line break or NUL character");

  const Endpoint endpoint = resolve_endpoint(request.provider, request.base_url);
  switch (endpoint.style) {
    case ProviderStyle::ChatCompletions:
      // This builder takes the complete header value, so the scheme is added here; the other two
      // take the bare key.
      return execute_openai_compatible_prompt(endpoint.base_url, "Bearer " + *key, request.model,
                                              request.prompt, options);
    case ProviderStyle::Messages:
      return execute_claude_prompt(endpoint.base_url, *key, request.model, request.prompt, options);
    case ProviderStyle::GenerateContent:
      return execute_gemini_prompt(endpoint.base_url, *key, request.model, request.prompt, options);
  }
  // Reached only if style holds a value outside the enum, as each case above returns.
  return network_error("Request failed: unknown request style");
}

AiResult<std::string> execute_openai_compatible_prompt(std::string_view base_url,
                                                       std::string_view authorization,
                                                       std::string_view model,
                                                       std::string_view prompt,
                                                       const HttpOptions& options) {
  const Json body = {
      {"messages", Json::array({{{"content", SYSTEM_PROMPT}, {"role", "system"}},
                                {{"content", prompt}, {"role", "user"}}})},
      {"model", model},
      {"temperature", 0.7},
  };
  HttpRequest request{
      std::string(base_url) + "/chat/completions",
      {{"Authorization", std::string(authorization)}, {"Content-Type", std::string(kJsonContent)}},
      util::dump(body)};
  // send must look for the bare key: an answer echoing "abc" would not match "Bearer abc". A value
  // without the prefix is taken whole as the key.
  const std::string_view key = authorization.starts_with("Bearer ")
                                   ? authorization.substr(std::string_view("Bearer ").size())
                                   : authorization;
  return send(request, {"choices", kFirst, "message", "content"}, key, options);
}

// This style takes the system prompt as a top-level member, not as a message, and its API requires
// max_tokens, which also caps the answer's length.
AiResult<std::string> execute_claude_prompt(std::string_view base_url, std::string_view key,
                                            std::string_view model, std::string_view prompt,
                                            const HttpOptions& options) {
  const Json body = {
      {"max_tokens", 4096},
      {"messages", Json::array({{{"content", prompt}, {"role", "user"}}})},
      {"model", model},
      {"system", SYSTEM_PROMPT},
  };
  HttpRequest request{std::string(base_url) + "/messages",
                      {{"x-api-key", std::string(key)},
                       {"anthropic-version", "2023-06-01"},
                       {"Content-Type", std::string(kJsonContent)}},
                      util::dump(body)};
  return send(request, {"content", kFirst, "text"}, key, options);
}

AiResult<std::string> execute_gemini_prompt(std::string_view base_url, std::string_view key,
                                            std::string_view model, std::string_view prompt,
                                            const HttpOptions& options) {
  // The system prompt has no place of its own in this body: it leads the user's prompt in a single
  // text part, with a blank line between.
  const std::string text = std::string(SYSTEM_PROMPT) + "\n\n" + std::string(prompt);
  const Json body = {
      {"contents", Json::array({{{"parts", Json::array({{{"text", text}}})}}})},
      {"generationConfig", {{"temperature", 0.7}}},
  };
  // The key travels in the query, so it is encoded: "a&b" becomes "a%26b" and cannot start another
  // parameter. If libcurl is missing the encoding is empty, but http_post then fails before
  // sending.
  HttpRequest request{std::string(base_url) + "/models/" + std::string(model) +
                          ":generateContent?key=" + percent_encode(key),
                      {{"Content-Type", std::string(kJsonContent)}},
                      util::dump(body)};
  return send(request, {"candidates", kFirst, "content", "parts", kFirst, "text"}, key, options);
}

}  // namespace journaling_app::ai
