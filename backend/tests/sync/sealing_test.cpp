/*
 * Tests key derivation and sealing through two faces: the registered commands, called with JSON
 * arguments, and the C++ functions beneath the sync files. Both must derive the same key, reject
 * with the same text and open what the other sealed. Sealed bytes differ from call to call, so the
 * tests compare opened contents and sizes and not the sealed bytes themselves. A sealed payload is
 * 40 bytes longer than its contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_resolver.h"
#include "sync/sealing.h"
#include "sync/sync_commands.h"
#include "util/base64.h"
#include "util/crypto.h"

namespace journaling_app::sync {
namespace {

using testing::CommandRunner;
using util::Json;

const std::string kSalt = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // bytes 0..31

// GoogleTest builds a new fixture for each test, so each one gets its own runner. Values and
// rejections come back as the same JSON type, which lets one comparison state either outcome.
class Sealing : public ::testing::Test {
 protected:
  // The resolved value, or the rejection text as a JSON string.
  Json call(const std::string& command, const Json& args) {
    auto answer = runner.call(command, args);
    return answer->resolved() ? answer->json() : Json("rejected: " + answer->text());
  }
  // The salt is fixed, so two keys from here differ just when the passphrases lead to different
  // keys.
  Json key_for(const std::string& passphrase) {
    return call("derive_key", {{"passphrase", passphrase}, {"salt", kSalt}});
  }
  // Bytes travel to a command as an array of numbers: "x" becomes [120].
  static Json numbers(std::string_view text) {
    return Json(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  CommandRunner runner{commands::sync_command_rows(), ManagedState{}};
};

// In the last refused case, two characters before "==" carry 12 bits for one byte of 8, so the low
// 4 bits must be zero: A is 0 and passes, B is 1 and is refused.
TEST_F(Sealing, SaltTextIsStrictPaddedStandardBase64) {
  struct Case {
    std::string salt;
    bool derives;
  } const cases[] = {
      {kSalt, true},         {"", true},           // no salt bytes at all
      {"c2FsdA==", true},    {"c2FsdA", false},    // padding removed
      {kSalt + "\n", false},                       // a trailing line break
      {"c2Fs-A==", false},                         // URL-safe alphabet
      {"c2Fs_A==", false},   {"c2FsdB==", false},  // data in the unused low bits
  };
  for (const auto& c : cases) {
    const Json key = call("derive_key", {{"passphrase", "pw"}, {"salt", c.salt}});
    if (c.derives) {
      // The key is 32 bytes long whatever the salt's length, even for no salt at all.
      EXPECT_TRUE(key.is_array() && key.size() == 32) << c.salt << ": " << key;
      auto same = derive_key("pw", c.salt);
      ASSERT_TRUE(same);
      EXPECT_EQ(key, Json(std::vector<std::uint8_t>(same->bytes().begin(), same->bytes().end())));
    } else {
      EXPECT_TRUE(key.get<std::string>().starts_with("rejected: Invalid salt: ")) << key;
      // The function's message is the command's rejection text unchanged, so neither face may add
      // its own wording.
      auto fails = derive_key("pw", c.salt);
      ASSERT_FALSE(fails);
      EXPECT_EQ("rejected: " + fails.error().message, key.get<std::string>());
    }
  }
  EXPECT_TRUE(key_for("").is_array());
  EXPECT_EQ(key_for("pw"), key_for("pw"));
  // The passphrase is used exactly as given; trimming the trailing space would make these keys
  // equal.
  EXPECT_NE(key_for("pw"), key_for("pw "));
}

TEST_F(Sealing, KeyLengthIsCheckedBeforeAnythingElse) {
  const Json key = key_for("pw");
  for (std::size_t length : {31u, 33u, 0u}) {
    const Json wrong(std::vector<std::uint8_t>(length, 7));
    EXPECT_EQ(call("encrypt_data", {{"data", numbers("x")}, {"key", wrong}}),
              "rejected: Invalid key length");
    // The encrypted data is empty and would be refused as too short by itself, so this answer
    // shows that the key is looked at first.
    EXPECT_EQ(call("decrypt_data", {{"encryptedData", Json::array()}, {"key", wrong}}),
              "rejected: Invalid key length");
  }
  const auto decrypt_sized = [&](std::size_t size) {
    return call("decrypt_data",
                {{"encryptedData", std::vector<std::uint8_t>(size, 1)}, {"key", key}});
  };
  // Fewer than 24 bytes is a length error. From 24 up the answer is a failed authentication, even
  // at 24 and 39, which are below the 40 bytes that sealing nothing gives.
  EXPECT_EQ(decrypt_sized(23), "rejected: Invalid encrypted data: too short");
  for (std::size_t size : {24u, 39u, 40u})
    EXPECT_EQ(decrypt_sized(size), "rejected: Decryption failed: authentication failed") << size;
}

TEST_F(Sealing, SealsFreshNonceEachTimeAndOpensOnlyUnderItsKey) {
  const Json key = key_for("pw");
  const Json empty = call("encrypt_data", {{"data", Json::array()}, {"key", key}});
  EXPECT_EQ(empty.size(), 40u);
  const Json one = call("encrypt_data", {{"data", numbers("hello")}, {"key", key}});
  const Json two = call("encrypt_data", {{"data", numbers("hello")}, {"key", key}});
  EXPECT_EQ(one.size(), 45u);
  // Equal data under an equal key must still seal to different bytes.
  EXPECT_NE(one, two);
  for (const Json& sealed : {one, two})
    EXPECT_EQ(call("decrypt_data", {{"encryptedData", sealed}, {"key", key}}), numbers("hello"));
  EXPECT_EQ(call("decrypt_data", {{"encryptedData", one}, {"key", key_for("other")}}),
            "rejected: Decryption failed: authentication failed");
  Json altered = one;
  // Flips one bit inside the 45 bytes; opening must then fail as a whole and not return altered
  // data.
  altered[30] = altered[30].get<int>() ^ 1;
  EXPECT_EQ(call("decrypt_data", {{"encryptedData", altered}, {"key", key}}),
            "rejected: Decryption failed: authentication failed");
}

// The page seals with the key it derived; the folder commands seal with the passphrase and salt.
TEST_F(Sealing, CommandFaceAndFunctionFaceOpenEachOther) {
  const SyncFile batch{
      "dev-a",
      "2025-03-04T05:06:07.123456+00:00",
      {{"todos", "t1", Json{{"id", "t1"}, {"title", "ünïcode"}}, "u", std::nullopt}}};
  const Json key = key_for("pass phrase");

  // Sealed with the derived key and opened from passphrase and salt, so this passes just when both
  // sides derive the same key and agree on the layout of the payload.
  const Json sealed = call("encrypt_data", {{"data", numbers(batch_text(batch))}, {"key", key}});
  auto opened = decrypt_sync_file(sealed.get<std::vector<std::uint8_t>>(), "pass phrase", kSalt);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(batch_text(*opened), batch_text(batch));

  auto sealed_here = encrypt_sync_file(batch, "pass phrase", kSalt);
  ASSERT_TRUE(sealed_here);
  EXPECT_EQ(sealed_here->size(), batch_text(batch).size() + 40);
  EXPECT_EQ(call("decrypt_data", {{"encryptedData", *sealed_here}, {"key", key}}),
            numbers(batch_text(batch)));
}

// Each payload or salt gets past the steps before its own: salt text, payload length,
// authentication, and last the reading of the opened text.
TEST_F(Sealing, OpeningFailsInItsOrder) {
  auto sealed = encrypt_sync_file(SyncFile{"d", "e", {}}, "pw", kSalt);
  ASSERT_TRUE(sealed);
  const auto fails_with = [](Result<SyncFile> r) { return r ? "<opened>" : r.error().message; };
  EXPECT_TRUE(fails_with(decrypt_sync_file(*sealed, "pw", "bad")).starts_with("Invalid salt: "));
  EXPECT_EQ(fails_with(decrypt_sync_file(std::vector<std::uint8_t>(23), "pw", kSalt)),
            "Invalid encrypted data: too short");
  EXPECT_EQ(fails_with(decrypt_sync_file(*sealed, "other", kSalt)),
            "Decryption failed: authentication failed");
  // Sealing reports a bad salt as well, before the contents matter: the batch here is empty.
  auto unsealed = encrypt_sync_file(SyncFile{}, "pw", "c2FsdA");
  ASSERT_FALSE(unsealed);
  EXPECT_EQ(unsealed.error().message, "Invalid salt: Invalid padding.");

  auto key = derive_key("pw", kSalt);
  const std::string not_a_batch =
      R"({"deviceId":"d","exportedAt":"e","changes":[],"deviceId":"x"})";
  // A SyncFile cannot hold a key twice, so encrypt_sync_file could not produce this text. It is
  // sealed directly, which gives a payload that authenticates and then fails in the parser.
  auto payload = util::seal(
      key->bytes(),
      std::span(reinterpret_cast<const std::uint8_t*>(not_a_batch.data()), not_a_batch.size()));
  EXPECT_EQ(fails_with(decrypt_sync_file(*payload, "pw", kSalt)), R"(duplicate key "deviceId")");
}

}  // namespace
}  // namespace journaling_app::sync
