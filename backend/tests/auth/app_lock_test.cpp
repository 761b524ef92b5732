/*
 * Runs the app lock's commands through a CommandRunner and looks at the three places where their
 * state lands: the in-memory keychain, auth-config.json and the key slot of the app state. Setup
 * derives a key from the passphrase and a new salt, stores it in the keychain and then writes the
 * salt to the config. Unlock asks the owner and copies the keychain item into the slot, and lock
 * empties the slot. Being configured depends on the keychain item, not on the file, so a setup
 * that fails halfway is judged by what reached the keychain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "auth/app_lock.h"
#include "auth/auth_commands.h"
#include "platform/owner_auth.h"
#include "support/fake_keychain.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "util/crypto.h"
#include "util/file.h"

namespace journaling_app {
namespace {

using testing::CommandRunner;
using testing::FakeKeychain;
using testing::TempDir;
using util::Json;

// The tests look into the fake keychain under this service and account, so both must match what
// the commands use.
constexpr std::string_view kService = "com.tavrin.journaling";
constexpr std::string_view kAccount = "database_key";

// regex_match covers the whole string, so 63 or 65 digits, capitals and the empty fallback for a
// missing item all fail.
bool is_hex64(const std::string& s) {
  return std::regex_match(s, std::regex("[0-9a-f]{64}"));
}

// Takes two digits a step, so "0aff" gives 0x0A and 0xFF. Writing i + 1 < size() keeps an empty
// text from wrapping below zero and drops a lone last digit.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// An unreadable file comes back as a marker text, so the failed comparison shows it.
std::string read_text(const std::string& path) {
  auto bytes = util::read_file(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// The app lock's commands over an in-memory keychain and scripted owner answers.
struct AppLock : ::testing::Test {
  TempDir dir;
  FakeKeychain keychain;
  platform::ScriptedOwnerAuth owner;
  std::string data_dir = dir.path().string();
  KeySlot* slot = nullptr;  // the app state's, of the latest runner
  // Has to stay below the members it uses: they are initialized in declaration order, and
  // make_runner takes the fakes' addresses and sets slot, which a later initializer would put back
  // to nullptr. It is also destroyed first, before the fakes it points to.
  std::unique_ptr<CommandRunner> runner = make_runner(data_dir);

  // Each call makes a new app state over the same keychain and owner, so stored items carry over
  // to the new runner while slot moves to the new state. The folder is not created here.
  std::unique_ptr<CommandRunner> make_runner(const std::string& app_data_dir) {
    platform::Platform platform;
    platform.keychain = &keychain;
    platform.owner_auth = &owner;
    const AppState state{app_data_dir + "/journaling.sqlite", app_data_dir};
    // The local state ends with this function, so the tests count on the runner's copy holding the
    // same slot.
    slot = state.key_slot.get();
    return std::make_unique<CommandRunner>(commands::auth_command_rows(),
                                           ManagedState{state.db_path, state}, platform);
  }
  // A refused setup or unlock still resolves and carries success false with a code in its JSON, so
  // this check does not stand for success.
  Json call(const std::string& name, const Json& args = Json::object()) {
    auto r = runner->call(name, args);
    EXPECT_TRUE(r->resolved()) << r->text();
    return r->json();
  }
  std::string config_file() const { return data_dir + "/auth-config.json"; }
};

TEST_F(AppLock, SetUpDerivesAFreshKeyEachTimeAndWritesTheConfigExactly) {
  EXPECT_EQ(call("auth_check_configured"),
            Json::parse(R"({"data":{"configured":false},"success":true})"));

  std::string salts[2], keys[2];
  // The second round sets up over the first with the same passphrase, so it also replaces an
  // existing item and file, and a new salt is what makes the keys differ.
  for (int round = 0; round < 2; ++round) {
    auto r = runner->call("auth_setup", {{"passphrase", "correct horse"}});
    EXPECT_EQ(r->text(), R"({"data":{"configured":true},"success":true})");
    const std::string file = read_text(config_file());
    std::smatch m;
    // Apart from the salt the pattern fixes the file byte for byte: two-space indent, key order
    // and no newline at the end. The salt is taken from the match, so a mismatch has to stop the
    // test.
    ASSERT_TRUE(
        std::regex_match(file, m,
                         std::regex("\\{\n  \"enabled\": true,\n  \"salt\": \"([0-9a-f]{64})\",\n"
                                    "  \"use_biometrics\": true\n\\}")))
        << file;
    salts[round] = m[1];
    keys[round] = keychain.item(kService, kAccount).value_or("");
    ASSERT_TRUE(is_hex64(keys[round])) << keys[round];

    // The item is the passphrase's key under the file's salt at 100,000 iterations.
    std::array<std::uint8_t, 32> expected{};
    // The salt goes in as the 32 bytes behind the 64 digits; using the digits as text would derive
    // another key.
    ASSERT_TRUE(util::pbkdf2_sha256("correct horse", from_hex(salts[round]), 100'000, expected));
    EXPECT_EQ(keys[round], auth::to_hex(expected));
  }
  EXPECT_NE(salts[0], salts[1]);
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_TRUE(call("auth_check_configured")["data"]["configured"]);
  // Written through a temp file that is renamed: nothing else is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(data_dir))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"auth-config.json"});
}

TEST_F(AppLock, EmptyPassphraseIsDerivedLikeAnyOther) {
  EXPECT_TRUE(call("auth_setup", {{"passphrase", ""}})["success"]);
  EXPECT_TRUE(is_hex64(keychain.item(kService, kAccount).value_or("")));
}

TEST_F(AppLock, FailedStoreKeepsTheEarlierLockAndWritesNoFile) {
  // The earlier key is in place before the failure is switched on, so its survival shows that the
  // failed store neither replaced nor removed it.
  keychain.put(kService, kAccount, std::string(64, 'a'));
  keychain.fail_set = "the keyring is locked";
  EXPECT_EQ(runner->call("auth_setup", {{"passphrase", "p"}})->text(),
            R"({"code":"AUTH_SETUP_ERROR","error":"Keychain error: Failed to store in keychain: )"
            R"(the keyring is locked","success":false})");
  EXPECT_EQ(keychain.item(kService, kAccount), std::string(64, 'a'));
  // Storing comes before writing the file. The other way round, a failed store would leave a salt
  // on disk that does not belong to the key still kept.
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_TRUE(call("auth_check_configured")["data"]["configured"]);
}

TEST_F(AppLock, FailedConfigWriteStillLeavesTheLockConfigured) {
  // Nothing creates this folder, so the config write fails with the system's text for a missing
  // path, after the key was stored.
  runner = make_runner(data_dir + "/missing");
  auto answer = call("auth_setup", {{"passphrase", "p"}});
  EXPECT_EQ(answer["code"], "CONFIG_ERROR");
  EXPECT_EQ(answer["error"], "Failed to save config: No such file or directory");
  EXPECT_TRUE(is_hex64(keychain.item(kService, kAccount).value_or("")));
  EXPECT_TRUE(call("auth_check_configured")["data"]["configured"]);
}

TEST_F(AppLock, UnlockAsksTheOwnerThenFillsTheSlotWithTheItem) {
  const std::string not_found = "Keychain error: Failed to retrieve from keychain: " +
                                std::string(platform::Keychain::kItemNotFound);
  // The byte 0xFF can't start a UTF-8 sequence, hence one invalid byte at index 0 in the third
  // case.
  struct Case {
    const char* why;
    std::optional<std::string> item;  // nullopt: no item
    Result<void> owner;
    std::string error;  // empty: unlocks
  } cases[] = {
      {"no item", std::nullopt, ok(), not_found},
      {"owner refused", std::string(64, 'b'), fail("Request dismissed"),
       "Biometric authentication failed: Request dismissed"},
      {"not UTF-8", std::string("\xFF\xFE", 2), ok(),
       "Keychain error: Invalid UTF-8 in keychain: invalid utf-8 sequence of 1 bytes from index 0"},
      {"allowed", std::string(64, 'c'), ok(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A known key goes in before each unlock, so a failure that cleared or replaced it would show.
    slot->set_encryption_key(util::SecretText("earlier"));
    if (c.item)
      keychain.put(kService, kAccount, *c.item);
    else
      (void)keychain.remove(kService, kAccount);
    owner.push(c.owner);

    auto answer = call("auth_unlock");
    auto held = slot->encryption_key();
    ASSERT_TRUE(held);
    if (c.error.empty()) {
      EXPECT_EQ(answer, Json::parse(R"({"data":{"unlocked":true},"success":true})"));
      EXPECT_EQ(held->view(), *c.item);
    } else {
      EXPECT_EQ(answer, Json({{"code", "AUTH_FAILED"}, {"error", c.error}, {"success", false}}));
      EXPECT_EQ(held->view(), "earlier");
    }
    // A non-UTF-8 item still counts as configured.
    EXPECT_EQ(call("auth_check_configured")["data"]["configured"], c.item.has_value());
  }
  // Four cases, four prompts: the owner is asked even when there is no item, and checking the
  // configured state asks nothing.
  EXPECT_EQ(owner.reasons().size(), 4u);
}

TEST_F(AppLock, LockEmptiesTheSlotAndAlwaysSucceeds) {
  EXPECT_EQ(runner->call("auth_lock")->text(), R"({"data":{"locked":true},"success":true})");
  EXPECT_FALSE(slot->encryption_key());

  ASSERT_TRUE(call("auth_setup", {{"passphrase", "p"}})["success"]);
  // No answer was pushed, so this counts on the scripted owner allowing by default.
  ASSERT_TRUE(call("auth_unlock")["success"]);
  // Without a filled slot here, the last check would pass even if lock did nothing.
  ASSERT_TRUE(slot->encryption_key());
  EXPECT_EQ(call("auth_lock"), Json::parse(R"({"data":{"locked":true},"success":true})"));
  EXPECT_FALSE(slot->encryption_key());
}

// The runner gets no platform, so neither a keychain nor an owner is set. The commands must then
// give their ordinary failure codes, and setup must stop before the config file.
TEST(AppLockWithoutServices, AnswersAsAMissingKeyDoes) {
  TempDir dir;
  CommandRunner runner(commands::auth_command_rows(),
                       ManagedState{"x", AppState{"x", dir.path().string()}});
  EXPECT_EQ(runner.call("auth_check_configured")->json()["data"]["configured"], false);
  auto setup = runner.call("auth_setup", {{"passphrase", "p"}})->json();
  EXPECT_EQ(setup["code"], "AUTH_SETUP_ERROR");
  EXPECT_FALSE(std::filesystem::exists(dir.file("auth-config.json")));
  EXPECT_EQ(runner.call("auth_unlock")->json()["code"], "AUTH_FAILED");
}

}  // namespace
}  // namespace journaling_app
