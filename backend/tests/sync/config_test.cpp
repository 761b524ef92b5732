/*
 * Parses, prints, saves, loads and deletes the sync configuration, first with the text functions
 * alone and then through the commands. The fixture points the commands at a data folder that does
 * not exist yet, so the first save has to create it. Tests of bad content write the file directly,
 * past the checks that a save makes. The last test calls save_config and load_config themselves,
 * because its save runs in a child process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fifo.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "sync/config.h"
#include "sync/sync_commands.h"
#include "sync_fixture.h"

namespace journaling_app::sync {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::TempDir;
using util::Json;

// Both the object and the array form are read. Extra keys are ignored, but a repeated key is
// refused, and key names are case-sensitive: "DeviceId" leaves "deviceId" missing.
TEST(SyncConfigText, ReaderAndForms) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: read as salt "s", device "d"
  } const cases[] = {
      {R"({"salt":"s","deviceId":"d"})", nullptr},
      {R"({"deviceId":"d","salt":"s","extra":[1]})", nullptr},
      {R"(["s","d"])", nullptr},
      {R"({"salt":"s","deviceId":"d","salt":"t"})", R"(duplicate key "salt")"},
      {R"({"salt":"s","deviceId":null})", R"(field "deviceId": expected a string, found null)"},
      {R"({"salt":"s","DeviceId":"d"})", R"(missing field "deviceId")"},
      {R"(["s"])", "expected SyncConfig as an array of 2 fields, found 1"},
      {"null", "expected SyncConfig as an object, found null"},
  };
  for (const auto& c : cases) {
    auto config = parse_sync_config(c.json);
    if (c.error == nullptr) {
      ASSERT_TRUE(config) << c.json << ": " << config.error().message;
      EXPECT_EQ(config->salt, "s");
      EXPECT_EQ(config->deviceId, "d");
    } else {
      EXPECT_EQ(config ? "<read>" : config.error().message, c.error) << c.json;
    }
  }
  // Empty input fails in the JSON parser, so just a fragment of the message is compared.
  auto empty = parse_sync_config("");
  ASSERT_FALSE(empty);
  EXPECT_NE(empty.error().message.find("parse error"), std::string::npos) << empty.error().message;

  // The file text is indented, puts salt first and has no final newline, while to_json gives
  // compact text with sorted keys. The quote inside a"b has to be escaped in both.
  const SyncConfig config{"c2FsdA==", "a\"b"};
  EXPECT_EQ(config_file_text(config),
            "{\n  \"salt\": \"c2FsdA==\",\n  \"deviceId\": \"a\\\"b\"\n}");
  EXPECT_EQ(util::dump(to_json(config)), R"({"deviceId":"a\"b","salt":"c2FsdA=="})");
}

class ConfigFile : public ::testing::Test {
 protected:
  std::string call(const std::string& command, const Json& args = Json::object()) {
    return testing::answer_of(runner, command, args);
  }
  // Read in binary so that the comparison is byte for byte. A file that cannot be opened gives an
  // empty string.
  std::string file_text() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream closes at the end of its statement, so the content is in the file before
  // a command reads it.
  void write_file(const std::string& text) {
    fs::create_directories(data);
    std::ofstream(file, std::ios::binary) << text;
  }

  // Each member is built from the ones above it, so the order of declaration matters.
  TempDir dir;
  std::string data = dir.file("data/app");  // not there until the first save
  std::string file = data + "/sync-config.json";
  CommandRunner runner{commands::sync_command_rows(),
                       ManagedState{std::nullopt, AppState{dir.file("db"), data}}};
};

TEST_F(ConfigFile, SavedByteExactAndLoadedSorted) {
  EXPECT_EQ(call("load_sync_config"), "null");
  // The argument names deviceId first, yet the file starts with salt: the order comes from the
  // writer, not from the caller.
  EXPECT_EQ(call("save_sync_config", {{"config", {{"deviceId", "dev-1"}, {"salt", "c2FsdA=="}}}}),
            R"({"success":true})");
  EXPECT_EQ(file_text(), "{\n  \"salt\": \"c2FsdA==\",\n  \"deviceId\": \"dev-1\"\n}");
  EXPECT_EQ(call("load_sync_config"), R"({"deviceId":"dev-1","salt":"c2FsdA=="})");
  // The array form, and a later save replacing the whole file.
  EXPECT_EQ(call("save_sync_config", {{"config", {"s2", "dev-2"}}}), R"({"success":true})");
  EXPECT_EQ(file_text(), "{\n  \"salt\": \"s2\",\n  \"deviceId\": \"dev-2\"\n}");
  // Nothing but the file is left in the folder: no temp file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
}

TEST_F(ConfigFile, RefusedConfigWritesNothing) {
  // In turn a null, a missing deviceId and a deviceId that is a number. The folder must still be
  // absent afterwards, so the check has to come before the folder is created.
  for (const Json& config : {Json(), Json{{"salt", "s"}}, Json{{"salt", "s"}, {"deviceId", 1}}}) {
    EXPECT_TRUE(call("save_sync_config", {{"config", config}})
                    .starts_with("rejected: Invalid config format: "))
        << config;
    EXPECT_FALSE(fs::exists(data));
  }
  EXPECT_EQ(call("save_sync_config", {{"config", nullptr}}),
            "rejected: Invalid config format: expected SyncConfig as an object, found null");
}

TEST_F(ConfigFile, LoadReadsOneConfigOrSaysWhy) {
  struct Case {
    const char* text;
    const char* answer;
  } const cases[] = {
      {R"({"deviceId":"d","salt":"s","extra":true})", R"({"deviceId":"d","salt":"s"})"},
      {" [\"s\", \"d\"]\n", R"({"deviceId":"d","salt":"s"})"},
      {R"({"salt":"s","deviceId":"d","deviceId":"e"})", R"(rejected: duplicate key "deviceId")"},
      {R"({"salt":null,"deviceId":"d"})",
       R"(rejected: field "salt": expected a string, found null)"},
      {"\xff", "rejected: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    write_file(c.text);
    EXPECT_EQ(call("load_sync_config"), c.answer) << c.text;
  }
  // Nothing at all, an unclosed object, and text after a complete object.
  for (const char* malformed : {"", "{", R"({"salt":"s","deviceId":"d"} trailing)"}) {
    write_file(malformed);
    EXPECT_TRUE(call("load_sync_config").starts_with("rejected: [json.exception.parse_error"))
        << malformed;
  }
  // The file has to go before a directory can take its name.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(call("load_sync_config"), "rejected: Cannot read sync-config.json: not a regular file");
}

// Read at the start of every pass: never a FIFO that would block it, never a file elsewhere that a
// link names, never a file of any size.
TEST_F(ConfigFile, OnlyASmallRegularFileIsRead) {
  const std::string config = R"({"salt":"s","deviceId":"d"})";
  const std::string loaded = R"({"deviceId":"d","salt":"s"})";
  // The config is padded with spaces, which JSON allows after a value, to exactly the limit. One
  // space more is refused.
  write_file(config + std::string(kMaxSyncConfigBytes - config.size(), ' '));
  EXPECT_EQ(call("load_sync_config"), loaded);
  write_file(config + std::string(kMaxSyncConfigBytes - config.size() + 1, ' '));
  EXPECT_EQ(call("load_sync_config"), "rejected: Cannot read sync-config.json: larger than 64 KiB");
  fs::resize_file(file, std::uint64_t{300} << 20);
  EXPECT_EQ(call("load_sync_config"), "rejected: Cannot read sync-config.json: larger than 64 KiB");

  // The link leads to a readable config, so the refusal can come from nothing but the link.
  fs::remove(file);
  const std::string elsewhere = dir.file("elsewhere.json");
  std::ofstream(elsewhere) << config;
  fs::create_symlink(elsewhere, file);
  EXPECT_EQ(call("load_sync_config"),
            "rejected: Cannot read sync-config.json: a symbolic link, which is not followed");

  fs::remove(file);
  const testing::FifoWithPeer fifo(file, testing::FifoWithPeer::Peer::writer);
  EXPECT_EQ(call("load_sync_config"), "rejected: Cannot read sync-config.json: not a regular file");
}

TEST_F(ConfigFile, DeleteSucceedsWhetherOrNotThereIsOne) {
  write_file(R"({"salt":"s","deviceId":"d"})");
  EXPECT_EQ(call("delete_sync_config"), R"({"success":true})");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(call("delete_sync_config"), R"({"success":true})");
}

// A save cut off part-way (here by the file size limit, as a full disk or a kill would) leaves the
// previous configuration whole.
TEST_F(ConfigFile, SaveCutShortKeepsThePreviousConfig) {
  // No folder exists at this point, so save_config must create it too.
  ASSERT_TRUE(save_config(file, SyncConfig{"first-salt", "first-device"}));
  // A lowered hard limit cannot be raised again by an ordinary process, so a child takes it and
  // the test process keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Passing the limit raises SIGXFSZ, which would kill the child. With the signal ignored, the
    // write fails with an error that save_config can return.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ten bytes reach no further than the opening brace, the line break, two spaces and the quoted
    // word salt.
    const rlimit limit{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The child reports through its exit status, and _exit keeps it from running the rest of the
    // test a second time.
    auto r = save_config(file, SyncConfig{"second-salt", "second-device"});
    ::_exit(!r && r.error().message == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail as meant";
  // The result holds an optional: the outer check is for a read error, the inner one for an absent
  // file.
  auto kept = load_config(file);
  ASSERT_TRUE(kept && *kept) << (kept ? "none" : kept.error().message);
  EXPECT_EQ((*kept)->salt, "first-salt");
  EXPECT_EQ((*kept)->deviceId, "first-device");
}

}  // namespace
}  // namespace journaling_app::sync
