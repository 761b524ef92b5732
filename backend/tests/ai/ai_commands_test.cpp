/*
 * Sends the AI key and prompt commands through the command table and compares their replies with
 * the expected text. Every test gets a fresh fake keychain and a local HTTP provider, and looks
 * into both directly to see what a command stored or sent. That also shows which steps were not
 * reached, since a prompt that fails early leaves no request at the provider.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_commands.h"
#include "ai/relay.h"
#include "fake_provider.h"
#include "support/fake_keychain.h"
#include "support/recording_resolver.h"

namespace journaling_app {
namespace {

using ai::kKeychainAccount;
using ai::kKeychainService;
using testing::CommandRunner;
using testing::FakeKeychain;
using testing::FakeProvider;
using util::Json;

// The four commands through the real dispatcher and command table.
struct AiCommands : ::testing::Test {
  // Must stay above runner: with_keychain() puts this object's address in the platform while
  // runner is being built, and members are destroyed in reverse order, so the keychain outlives
  // its user.
  FakeKeychain keychain;
  FakeProvider provider;
  CommandRunner runner{commands::ai_command_rows(), ManagedState{}, with_keychain()};

  platform::Platform with_keychain() {
    platform::Platform p;
    p.keychain = &keychain;
    return p;
  }
  // Expects a resolved reply, which includes envelopes with success false. Tests of rejected calls
  // therefore use runner.call directly.
  std::string call(const std::string& name, const Json& args = Json::object()) {
    auto r = runner.call(name, args);
    EXPECT_TRUE(r->resolved()) << r->text();
    return r->text();
  }
  Json prompt(const std::string& provider_name) {
    // The base URL leads to the local server whatever the provider name, so the name alone varies
    // between calls.
    return {{"prompt", "Shorten it"},
            {"provider", provider_name},
            {"baseUrl", provider.base_url()},
            {"model", "gpt-x"}};
  }
  // Reads past the commands, and keeps an empty stored key ("") apart from no key at all
  // (nullopt).
  std::optional<std::string> stored() const {
    return keychain.item(kKeychainService, kKeychainAccount);
  }
};

TEST_F(AiCommands, SaveStatusExecuteClear) {
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":false},"success":true})");

  // Stored as given, untrimmed; a second save replaces the first.
  EXPECT_EQ(call("ai_save_api_key", {{"apiKey", "first"}}),
            R"({"data":{"saved":true},"success":true})");
  EXPECT_EQ(call("ai_save_api_key", {{"apiKey", " sk-live key \t"}}),
            R"({"data":{"saved":true},"success":true})");
  EXPECT_EQ(stored(), " sk-live key \t");
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":true},"success":true})");

  provider.answer({.body = R"({"choices":[{"message":{"content":" Short.\n"}}]})"});
  EXPECT_EQ(call("ai_execute_prompt", prompt("openai")),
            R"({"data":{"response":" Short.\n"},"success":true})");
  // ASSERT rather than EXPECT, because the next check indexes the first request and would be out
  // of range without one.
  ASSERT_EQ(provider.requests().size(), 1u);
  // The far end drops white space at the end of a header value.
  EXPECT_EQ(provider.requests()[0].header("Authorization"), "Bearer  sk-live key");

  // A provider error still counts as a received request, which makes it the second one.
  provider.answer({.status = 429, .body = "slow down"});
  EXPECT_EQ(call("ai_execute_prompt", prompt("openai-compatible")),
            R"({"code":"PROMPT_EXECUTION_ERROR","error":"Network error: API returned error 429 )"
            R"(Too Many Requests: slow down","success":false})");

  EXPECT_EQ(call("ai_clear_api_key"), R"({"data":{"cleared":true},"success":true})");
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":false},"success":true})");
  // Clearing an already empty keychain is an error, not a repeated success.
  EXPECT_EQ(call("ai_clear_api_key"),
            R"({"code":"KEY_CLEAR_ERROR","error":"Keychain error: Failed to delete from keychain: )"
            R"(The specified item could not be found in the keyring.","success":false})");
  EXPECT_EQ(call("ai_execute_prompt", prompt("claude")),
            R"({"code":"PROMPT_EXECUTION_ERROR","error":"Keychain error: Failed to retrieve from )"
            R"(keychain: The specified item could not be found in the keyring.","success":false})");
  // Still two: the last prompt failed on the missing key before it reached the network.
  EXPECT_EQ(provider.requests().size(), 2u);
}

TEST_F(AiCommands, KeyStatusReadsBytesWithoutCheckingThem) {
  EXPECT_EQ(call("ai_save_api_key", {{"apiKey", ""}}), R"({"data":{"saved":true},"success":true})");
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":true},"success":true})");

  // Put in directly, past the save command. 0xC3 opens a two-byte UTF-8 sequence, but "(" is 0x28,
  // outside the continuation range 0x80 to 0xBF, so the error names one bad byte at index 0.
  keychain.put(kKeychainService, kKeychainAccount, "\xC3(");
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":true},"success":true})");
  EXPECT_EQ(Json::parse(call("ai_execute_prompt", prompt("gemini")))["error"],
            "Keychain error: Invalid UTF-8 in keychain: invalid utf-8 sequence of 1 bytes from "
            "index 0");

  // A keychain that cannot be read makes the status say there is no key instead of giving an
  // error.
  keychain.fail_get = "locked";
  EXPECT_EQ(call("ai_key_status"), R"({"data":{"hasKey":false},"success":true})");
  EXPECT_TRUE(provider.requests().empty());
}

TEST_F(AiCommands, KeychainFailuresCarryTheirCodes) {
  keychain.fail_set = "The collection is locked";
  EXPECT_EQ(call("ai_save_api_key", {{"apiKey", "k"}}),
            R"({"code":"KEY_SAVE_ERROR","error":"Keychain error: Failed to store in keychain: )"
            R"(The collection is locked","success":false})");
  keychain.fail_remove = "The collection is locked";
  EXPECT_EQ(Json::parse(call("ai_clear_api_key"))["error"],
            "Keychain error: Failed to delete from keychain: The collection is locked");

  // This platform has no keychain set: the status answers false, while saving fails with its usual
  // code.
  CommandRunner without_keychain{commands::ai_command_rows(), ManagedState{}};
  EXPECT_EQ(without_keychain.call("ai_key_status")->text(),
            R"({"data":{"hasKey":false},"success":true})");
  EXPECT_EQ(without_keychain.call("ai_save_api_key", {{"apiKey", "k"}})->json()["code"],
            "KEY_SAVE_ERROR");
}

TEST_F(AiCommands, ArgumentsAreReadBeforeAnyKeychainOrNetworkStep) {
  keychain.put(kKeychainService, kKeychainAccount, "k");
  // A missing argument is rejected with plain text by the dispatcher, so no envelope or error code
  // is expected.
  Json missing_model = prompt("openai");
  missing_model.erase("model");
  auto r = runner.call("ai_execute_prompt", missing_model);
  EXPECT_FALSE(r->resolved());
  EXPECT_EQ(r->text(), "command ai_execute_prompt missing required key model");

  // A number where text is required is refused before saving, so the earlier key "k" must survive.
  r = runner.call("ai_save_api_key", {{"apiKey", 7}});
  EXPECT_FALSE(r->resolved());
  EXPECT_EQ(stored(), "k");
  EXPECT_TRUE(provider.requests().empty());
}

}  // namespace
}  // namespace journaling_app
