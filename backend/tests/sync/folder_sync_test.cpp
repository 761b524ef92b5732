/*
 * Runs setup, export, import and reset on whole devices, each with its own database and
 * configuration in a temporary home, that meet in one shared folder. The usual path is setup, a
 * change to the journal, an export on one device and an import on the other. Setup makes a new
 * salt each time, and a file opens only under the salt and passphrase it was sealed with, so tests
 * with a second device copy the salt of the first into its configuration before it exports. The
 * applied files and last sync times kept in each database decide what the next pass sends or
 * reads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "db/schema.h"
#include "support/fifo.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "sync/config.h"
#include "sync/folder.h"
#include "sync/folder_sync.h"
#include "sync/sealing.h"
#include "sync_fixture.h"
#include "util/file.h"
#include "util/time.h"

namespace journaling_app::sync {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::TempDir;
using util::Json;
using Failure = std::pair<std::string, std::string>;  // code, error

// One device: its own data home and journal, the real commands wired to it.
struct Device {
  // The runner is already built when this body runs, but it holds just the path, so the tables are
  // there before the first command. ASSERT_TRUE returns from its function and cannot be used in a
  // constructor.
  Device() { EXPECT_TRUE(db::init_database(db)); }

  // For answers that come without an envelope. It checks that the command resolved, not that it
  // succeeded: a failure envelope resolves too.
  Json call(const std::string& command, const Json& args = Json::object()) {
    auto answer = runner.call(command, args);
    EXPECT_TRUE(answer->resolved()) << command << ": " << answer->text();
    return answer->json();
  }
  // Unwraps the data of a success envelope.
  Json data(const std::string& command, const Json& args) {
    const Json answer = call(command, args);
    EXPECT_EQ(answer["success"], true) << command << ": " << answer;
    return answer["data"];
  }
  // {code, error} of a failure envelope.
  Failure failure(const std::string& command, const Json& args) {
    // A key missing from the envelope reads as an empty string, so it shows up as a mismatch in
    // the caller's comparison.
    const Json answer = call(command, args);
    EXPECT_EQ(answer["success"], false) << command << ": " << answer;
    return {answer.value("code", ""), answer.value("error", "")};
  }
  // A config that cannot be read and one that is absent both come back as nullopt.
  std::optional<SyncConfig> config() {
    auto loaded = load_config(home.file("sync-config.json"));
    return loaded ? *loaded : std::nullopt;
  }

  // The database path is made from home, and the runner from both, so they stay in this order.
  TempDir home;
  std::string db = home.file("journaling.sqlite");
  CommandRunner runner{testing::journal_and_sync_rows(),
                       ManagedState{db, AppState{db, home.path().string()}}};
};

class FolderSync : public ::testing::Test {
 protected:
  Json folder_args(const std::string& passphrase = "pass") {
    return {{"passphrase", passphrase}, {"syncFolderPath", folder}};
  }
  // Before the first export there is no folder, which counts as no files. The set is sorted by
  // name, which the split test uses to find the last file written.
  std::set<std::string> files() {
    std::set<std::string> names;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
  }

  // The folder inside is only named here. An export creates it, and tests that put files there
  // first create it themselves.
  TempDir shared;
  std::string folder = shared.file("Sync");
  Device a;
};

TEST_F(FolderSync, NothingWorksBeforeSetup) {
  for (const char* command : {"sync_export", "sync_import"})
    EXPECT_EQ(a.failure(command, folder_args()),
              (Failure{"SYNC_NOT_CONFIGURED", "Sync not configured. Please set up sync first."}))
        << command;
  // A broken config must not pass for a missing one, or the user would be told to set up again.
  std::ofstream(a.home.file("sync-config.json")) << "{";
  EXPECT_EQ(a.failure("sync_export", folder_args()).first, "CONFIG_LOAD_ERROR");
  EXPECT_EQ(a.failure("sync_import", folder_args()).first, "CONFIG_LOAD_ERROR");
}

TEST_F(FolderSync, SetupMakesANewIdentityEachTime) {
  // An empty passphrase is accepted.
  const Json first = a.data("sync_setup", {{"passphrase", ""}});
  EXPECT_EQ(first["setupComplete"], true);
  // The shape of a version 4 UUID: the third group starts with 4, the fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(first["deviceId"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}")));
  const auto first_config = a.config();
  ASSERT_TRUE(first_config);
  EXPECT_EQ(first_config->deviceId, first["deviceId"].get<std::string>());
  EXPECT_EQ(first_config->salt.size(), 44u);
  // The new salt must be usable for a key exactly as it was stored.
  EXPECT_TRUE(derive_key("", first_config->salt));

  const Json second = a.data("sync_setup", {{"passphrase", ""}});
  EXPECT_NE(second["deviceId"], first["deviceId"]);
  EXPECT_NE(a.config()->salt, first_config->salt);
}

// The first export of an identity writes a file even with nothing to send. Later ones write a file
// only when something has changed since.
TEST_F(FolderSync, ExportWritesFirstBatchEvenEmptyThenOnlyNewChanges) {
  a.data("sync_setup", {{"passphrase", "pass"}});
  const Json first = a.data("sync_export", folder_args());
  EXPECT_EQ(first["exported"], true);
  EXPECT_EQ(first["changeCount"], 0);
  const std::string stamp = first["exportedAt"];
  // The name begins with the export time, its colons and dots turned into dashes: 10:20:30.5
  // becomes 10-20-30-5. The device id and the suffix follow.
  std::string name = stamp;
  std::replace(name.begin(), name.end(), ':', '-');
  std::replace(name.begin(), name.end(), '.', '-');
  EXPECT_EQ(first["filename"], name + "-" + a.config()->deviceId + ".tavrin.sync.enc");
  EXPECT_EQ(files(), std::set<std::string>{first["filename"]});
  // The time in the answer is also the one stored for this device.
  EXPECT_EQ(a.call("get_last_sync_time", {{"deviceId", a.config()->deviceId}}), stamp);

  EXPECT_EQ(a.data("sync_export", folder_args()),
            (Json{{"changeCount", 0}, {"exported", false}, {"reason", "No changes to sync"}}));
  EXPECT_EQ(files().size(), 1u);

  // One new entry since the last export, so a count of 1.
  a.data("entries_upsert", {{"date", "2025-01-01"}, {"journal", "day one"}});
  EXPECT_EQ(a.data("sync_export", folder_args())["changeCount"], 1);
  // A new identity has no last export: every row travels again.
  a.data("todos_create", {{"date", "2025-01-01"}, {"title", "call"}});
  a.data("sync_setup", {{"passphrase", "pass"}});
  EXPECT_EQ(a.data("sync_export", folder_args())["changeCount"], 2);
}

TEST_F(FolderSync, FolderPathsUnderHomeAndInTheWay) {
  // With HOME at the shared folder, "~/Sync/sub" is the same place as folder + "/sub".
  testing::HomeVariable home(shared.path().string());
  a.data("sync_setup", {{"passphrase", "pass"}});
  // Import does not create a missing folder, while the export after it creates both levels.
  EXPECT_EQ(a.failure("sync_import", {{"passphrase", "pass"}, {"syncFolderPath", "~/Sync/sub"}}),
            (Failure{"FOLDER_READ_ERROR", "Sync folder does not exist: " + folder + "/sub"}));
  EXPECT_EQ(
      a.data("sync_export", {{"passphrase", "pass"}, {"syncFolderPath", "~/Sync/sub"}})["exported"],
      true);
  // extension() gives only the last part of ".tavrin.sync.enc".
  EXPECT_EQ(fs::directory_iterator(folder + "/sub")->path().extension(), ".enc");

  std::ofstream(shared.file("plain")) << "x";
  const Json in_the_way = {{"passphrase", "pass"}, {"syncFolderPath", "~/plain"}};
  // The export above already wrote the first batch, so this one needs a change of its own to send.
  a.data("entries_upsert", {{"date", "2025-01-01"}, {"journal", "x"}});
  EXPECT_EQ(
      a.failure("sync_export", in_the_way),
      (Failure{"DIRECTORY_CREATE_ERROR", "Failed to create sync directory: Not a directory"}));
  EXPECT_EQ(a.failure("sync_import", in_the_way),
            (Failure{"FOLDER_READ_ERROR", "Failed to read sync folder: Not a directory"}));
}

// Each step is broken in turn and put right again where it would hide the next one, since an
// export stops at its first failure.
TEST_F(FolderSync, EachFailingStepAnswersItsCode) {
  a.data("sync_setup", {{"passphrase", "pass"}});
  const std::string id = a.config()->deviceId;

  // Written straight to the database to get a blob into the title. Counting from 0, title is
  // column 3, after id, user and date.
  auto conn = db::open_connection(a.db);
  ASSERT_TRUE(conn->exec("INSERT INTO todos VALUES ('t', '" + testing::kUser +
                         "', 'd', x'00', 0, 'c', 'u', NULL)"));
  EXPECT_EQ(a.failure("sync_export", folder_args()),
            (Failure{"EXPORT_ERROR", "Invalid column type Blob at index: 3, name: title"}));
  // Left in place, this row would stop the next export before it reached the salt.
  ASSERT_TRUE(conn->exec("DELETE FROM todos"));

  // Base64 text without its two padding characters. save_config stores it as it is, and the fault
  // appears when the key is needed. No export has succeeded yet, so even an empty batch is sealed
  // and gets that far.
  ASSERT_TRUE(save_config(a.home.file("sync-config.json"), SyncConfig{"c2FsdA", id}));
  EXPECT_EQ(a.failure("sync_export", folder_args()),
            (Failure{"ENCRYPTION_ERROR", "Invalid salt: Invalid padding."}));

  // A directory cannot be opened as a database. The config is still the one with the bad salt, so
  // the answer also shows that the database is opened before anything is sealed.
  const std::string folder_as_db = shared.path().string();
  CommandRunner no_journal{commands::sync_command_rows(),
                           ManagedState{folder_as_db, AppState{folder_as_db, a.home.path()}}};
  const Json answer = no_journal.call("sync_export", folder_args())->json();
  EXPECT_EQ(answer["code"], "DB_ERROR") << answer;

  // Setup and reset report what the file system says.
  const std::string file_as_home = shared.file("plain");
  // A plain file stands where the data home should be, so no config can be written below it.
  std::ofstream(file_as_home) << "x";
  CommandRunner blocked{commands::sync_command_rows(),
                        ManagedState{a.db, AppState{a.db, file_as_home}}};
  EXPECT_EQ(blocked.call("sync_setup", {{"passphrase", "p"}})->text(),
            R"({"code":"SYNC_SETUP_ERROR","error":"Not a directory","success":false})");
  // A directory in place of the config file makes its removal fail, and reset must report that.
  fs::remove(a.home.file("sync-config.json"));
  fs::create_directories(a.home.file("sync-config.json"));
  EXPECT_EQ(a.failure("sync_reset", Json::object()), (Failure{"RESET_ERROR", "Is a directory"}));
}

TEST_F(FolderSync, ImportAppliesOnlyOtherDevicesFilesThatOpen) {
  Device b;
  a.data("sync_setup", {{"passphrase", "pass"}});
  // Same salt as a, so a can open the files of b, but a device id of its own, so they are not
  // taken for a's.
  ASSERT_TRUE(
      save_config(b.home.file("sync-config.json"), SyncConfig{a.config()->salt, "device-b"}));
  b.data("entries_upsert", {{"date", "2025-01-02"}, {"journal", "from b"}});
  const std::string from_b = b.data("sync_export", folder_args())["filename"];
  const std::string own = a.data("sync_export", folder_args())["filename"];
  // Sealed under another passphrase, and under another salt.
  b.data("entries_upsert", {{"date", "2025-01-03"}, {"journal", "other passphrase"}});
  // The batch is sound but a cannot open it with "pass". Import must pass over it without failing,
  // and the entry of 3 January must stay absent.
  b.data("sync_export", folder_args("not the same"));
  // Two names that fit but are no sync files, a directory and unsealed text, and one file with
  // another suffix.
  fs::create_directories(folder + "/sub.tavrin.sync.enc");
  std::ofstream(folder + "/half.tavrin.sync.enc") << "not sealed";
  std::ofstream(folder + "/notes.txt") << "x";

  const Json once = a.data("sync_import", folder_args());
  EXPECT_EQ(once, (Json{{"importedCount", 1}, {"processedFiles", {from_b}}}));
  EXPECT_EQ(a.data("entries_get_by_date", {{"date", "2025-01-02"}})["entry"]["journal"], "from b");
  EXPECT_TRUE(a.data("entries_get_by_date", {{"date", "2025-01-03"}})["entry"].is_null());
  // Import stores a time under the id of the device that the file came from.
  EXPECT_EQ(a.call("get_last_sync_time", {{"deviceId", "device-b"}}).is_string(), true);
  // What was applied is passed over unread the next time.
  EXPECT_EQ(a.data("sync_import", folder_args()),
            (Json{{"importedCount", 0}, {"processedFiles", Json::array()}}));
  // Import skips the device's own file and leaves it in the folder.
  EXPECT_TRUE(files().contains(own));
}

// A file is read again only when it is no longer the one applied, or the set was forgotten; one
// that held a change ahead of this device's clock is offered again until the clock allows it.
TEST_F(FolderSync, ImportReadsEachFileOnceUntilItChanges) {
  Device b;
  a.data("sync_setup", {{"passphrase", "pass"}});
  // Kept for sealing a batch by hand further down.
  const std::string salt = a.config()->salt;
  ASSERT_TRUE(save_config(b.home.file("sync-config.json"), SyncConfig{salt, "device-b"}));
  b.data("entries_upsert", {{"date", "2025-01-02"}, {"journal", "from b"}});
  const std::string from_b = b.data("sync_export", folder_args())["filename"];
  const std::string own = a.data("sync_export", folder_args())["filename"];
  // A batch of a third device, one of its todos stamped by a clock two days ahead.
  const auto todo = [](const std::string& id, const std::string& updated) {
    return SyncChange{"todos", id,
                      Json{{"id", id},
                           {"userId", testing::kUser},
                           {"date", "2025-01-01"},
                           {"title", id},
                           {"completed", 0},
                           {"createdAt", "2025-01-01T00:00:00+00:00"}},
                      updated, std::nullopt};
  };
  // One batch with a change that must wait and one that can be applied at once, so the file is
  // only partly used up.
  const SyncFile ahead_batch{
      "device-c",
      "2025-01-01T00:00:00+00:00",
      {todo("t-ahead", util::format_timestamp(util::now_instant() + std::chrono::hours{48})),
       todo("t-fine", "2025-01-01T00:00:00+00:00")}};
  // Neither a time nor a device id in the name: import needs the suffix alone and takes the device
  // from the content.
  const std::string from_c = "c.tavrin.sync.enc";
  auto sealed = encrypt_sync_file(ahead_batch, "pass", salt);
  ASSERT_TRUE(sealed);
  ASSERT_TRUE(write_sync_file_bytes(folder + "/" + from_c, *sealed));

  // A file that did not open must not be remembered as applied, or the import with the right
  // passphrase would skip it.
  EXPECT_EQ(a.data("sync_import", folder_args("wrong"))["processedFiles"], Json::array());
  // Collected in a set, so the order in which files are processed does not matter.
  const auto processed = [&] {
    const Json done = a.data("sync_import", folder_args());
    std::set<std::string> names;
    for (const auto& name : done["processedFiles"]) names.insert(name.get<std::string>());
    return names;
  };
  EXPECT_EQ(processed(), (std::set<std::string>{from_b, from_c}));
  // Only t-fine has arrived; t-ahead is held back.
  EXPECT_EQ(a.data("todos_get_by_date", {{"date", "2025-01-01"}}).size(), 1u);
  // from_b was applied in full and is skipped. from_c still holds t-ahead and comes up again.
  EXPECT_EQ(processed(), std::set<std::string>{from_c});
  // The records are compared by file name alone, without any folder in front.
  std::set<std::string> remembered;
  for (const auto& record : a.call("get_applied_sync_records"))
    remembered.insert(fs::path(record["name"].get<std::string>()).filename().string());
  // The device's own export is remembered although no import lists it. from_c is missing because
  // it is not finished.
  EXPECT_EQ(remembered, (std::set<std::string>{from_b, own}));

  // Other content under the same name (a file-sync tool delivering another version).
  b.data("entries_upsert", {{"date", "2025-01-02"}, {"journal", "from b, edited"}});
  // The rename replaces the older file, so the folder holds the new content under the old name and
  // nothing under the new one.
  const std::string newer = b.data("sync_export", folder_args())["filename"];
  fs::rename(folder + "/" + newer, folder + "/" + from_b);
  EXPECT_EQ(processed(), (std::set<std::string>{from_b, from_c}));
  EXPECT_EQ(a.data("entries_get_by_date", {{"date", "2025-01-02"}})["entry"]["journal"],
            "from b, edited");

  // With from_c gone, the remaining files are both remembered.
  fs::remove(folder + "/" + from_c);
  EXPECT_EQ(processed(), std::set<std::string>{});
  // Forgetting the set makes the unchanged file of b count as new. The device's own file is still
  // not listed.
  a.call("clear_sync_metadata");
  EXPECT_EQ(processed(), std::set<std::string>{from_b});
  // Reset must empty the set as well, not just remove the config.
  a.data("sync_reset", Json::object());
  EXPECT_EQ(a.call("get_applied_sync_records"), Json::array());
}

TEST_F(FolderSync, ImportTellsAMissingFolderFromOneItCannotRead) {
  a.data("sync_setup", {{"passphrase", "pass"}});
  // The link names itself, so following it never ends and the system gives up with an error. That
  // is a different failure from a folder that is absent.
  fs::create_directory_symlink("loop", shared.file("loop"));
  EXPECT_EQ(
      a.failure("sync_import", {{"passphrase", "pass"}, {"syncFolderPath", shared.file("loop")}}),
      (Failure{"FOLDER_READ_ERROR",
               "Failed to read sync folder: Too many levels of symbolic links"}));
  EXPECT_EQ(a.failure("sync_import", {{"passphrase", "pass"}, {"syncFolderPath", folder}}),
            (Failure{"FOLDER_READ_ERROR", "Sync folder does not exist: " + folder}));
}

// Readers refuse sync files past a size: a larger batch goes out as several files, in one pass.
TEST_F(FolderSync, LargeBatchIsSplitIntoFilesUnderTheLimit) {
  Device b;
  a.data("sync_setup", {{"passphrase", "pass"}});
  ASSERT_TRUE(
      save_config(b.home.file("sync-config.json"), SyncConfig{a.config()->salt, "device-b"}));
  // Far below the real limit, so a few entries are enough to force a split.
  constexpr std::size_t kLimit = 4096;
  // Six texts of 1200 characters make 7200, which is over 4096 before field names and sealing are
  // added.
  for (int day = 1; day <= 6; ++day)
    a.data("entries_upsert", {{"date", "2025-01-0" + std::to_string(day)},
                              {"journal", std::string(1200, static_cast<char>('a' + day))}});
  const std::string config = a.home.file("sync-config.json");
  // Called directly in order to pass the small limit.
  auto done = export_to_folder(config, a.db, "pass", folder, kLimit);
  ASSERT_TRUE(done) << done.error().message;
  // The count covers the whole pass, not the last file.
  EXPECT_EQ(done->change_count, 6u);
  const std::set<std::string> written = files();
  EXPECT_GT(written.size(), 2u);
  // Names must rise in the order of writing: the reported file is the last one, and it is also the
  // greatest name in the set.
  EXPECT_EQ(done->filename, *written.rbegin());
  for (const auto& name : written) EXPECT_LE(fs::file_size(folder + "/" + name), kLimit) << name;
  // Each file can be read by itself, and together they bring all six entries.
  EXPECT_EQ(b.data("sync_import", folder_args())["importedCount"], 6);
  for (int day = 1; day <= 6; ++day)
    EXPECT_EQ(b.data("entries_get_by_date",
                     {{"date", "2025-01-0" + std::to_string(day)}})["entry"]["journal"]
                  .get<std::string>()
                  .size(),
              1200u);

  // One change too large for any file fails the export and writes nothing.
  const std::string id = a.data(
      "entries_upsert", {{"date", "2025-02-01"}, {"journal", std::string(kLimit, 'z')}})["id"];
  // The text alone is 4096 characters, so there is no room left for its field names and the
  // sealing. Splitting cannot help, because a change is not divided.
  auto too_large = export_to_folder(config, a.db, "pass", folder, kLimit);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().fault, FolderSyncFault::Export);
  EXPECT_EQ(too_large.error().message, "A change is too large to sync: daily_entries row " + id +
                                           " of 2025-02-01 would seal to more than 4096 bytes");
  // The folder must be as it was, with no part of the failed batch in it.
  EXPECT_EQ(files(), written);
}

TEST_F(FolderSync, ResetRemovesIdentityTimesAndSyncFiles) {
  // Needed for the "~/Sync" path at the end.
  testing::HomeVariable home(shared.path().string());
  const Json done = {{"message", "Sync has been reset successfully"}};
  EXPECT_EQ(a.data("sync_reset", Json::object()), done);  // nothing configured yet

  a.data("sync_setup", {{"passphrase", "pass"}});
  a.data("sync_export", folder_args());
  // A directory with the right suffix and two files with the wrong one. With the exported file
  // that makes four names.
  fs::create_directories(folder + "/keep.tavrin.sync.enc");
  std::ofstream(folder + "/notes.txt") << "x";
  std::ofstream(folder + "/a.tavrin.sync.enc.bak") << "x";
  // A null path counts as no folder given.
  EXPECT_EQ(a.data("sync_reset", {{"syncFolderPath", nullptr}}), done);
  EXPECT_FALSE(a.config());
  EXPECT_EQ(a.call("get_changes_from_database").size(), 0u);
  EXPECT_EQ(files().size(), 4u);  // no folder given: the files stay

  // A folder that does not exist is no error for reset.
  EXPECT_EQ(a.data("sync_reset", {{"syncFolderPath", shared.file("missing")}}), done);
  // "~/" as export and import read it.
  EXPECT_EQ(a.data("sync_reset", {{"syncFolderPath", "~/Sync"}}), done);
  // Only the exported file is gone. The directory stays although its name fits.
  EXPECT_EQ(files(),
            (std::set<std::string>{"keep.tavrin.sync.enc", "notes.txt", "a.tavrin.sync.enc.bak"}));
}

// Two data homes, one folder, the salt copied: entries, todos and deletions go both ways.
TEST_F(FolderSync, TwoDevicesExchangeTheirJournals) {
  Device b;
  a.data("sync_setup", {{"passphrase", "shared secret"}});
  // b runs its own setup first and keeps that id; only its salt is then replaced.
  const std::string b_id = b.data("sync_setup", {{"passphrase", "shared secret"}})["deviceId"];
  ASSERT_TRUE(save_config(b.home.file("sync-config.json"), SyncConfig{a.config()->salt, b_id}));
  const Json args = folder_args("shared secret");

  a.data("entries_upsert", {{"date", "2025-05-01"}, {"journal", "written on a"}});
  const std::string todo =
      a.data("todos_create", {{"date", "2025-05-01"}, {"title", "a's todo"}})["id"];
  b.data("entries_upsert", {{"date", "2025-05-02"}, {"gratitudes", {"b's"}}});
  // Both export before either imports, so each has to pick up the other's file from a folder that
  // also holds its own.
  for (Device* d : {&a, &b}) d->data("sync_export", args);
  for (Device* d : {&a, &b}) d->data("sync_import", args);

  EXPECT_EQ(b.data("entries_get_by_date", {{"date", "2025-05-01"}})["entry"]["journal"],
            "written on a");
  EXPECT_EQ(b.data("todos_get_by_date", {{"date", "2025-05-01"}})[0]["title"], "a's todo");
  // The list comes back as JSON text, not as an array.
  EXPECT_EQ(a.data("entries_get_by_date", {{"date", "2025-05-02"}})["entry"]["gratitudes"],
            R"(["b's"])");

  b.data("todos_delete", {{"id", todo}});
  b.data("sync_export", args);
  a.data("sync_import", args);
  EXPECT_EQ(a.data("todos_get_by_date", {{"date", "2025-05-01"}}), Json::array());
}

// The folder may be shared with other programs: only its own regular files are read, never a file
// elsewhere that a link names, never a FIFO that would block the pass, never one of unbounded size.
TEST_F(FolderSync, ImportReadsOnlyRegularFilesOfTheFolder) {
  using Peer = testing::FifoWithPeer::Peer;
  Device b;
  a.data("sync_setup", {{"passphrase", "pass"}});
  ASSERT_TRUE(
      save_config(b.home.file("sync-config.json"), SyncConfig{a.config()->salt, "device-b"}));
  b.data("entries_upsert", {{"date", "2025-01-02"}, {"journal", "from elsewhere"}});
  // b exports outside the folder, which gives a file that a could open and apply. If its entry
  // turned up, the link would have been followed.
  const std::string elsewhere = shared.file("Elsewhere");
  const std::string name =
      b.data("sync_export", {{"passphrase", "pass"}, {"syncFolderPath", elsewhere}})["filename"];
  // No export goes to this folder, so it is made by hand.
  fs::create_directories(folder);
  fs::create_symlink(elsewhere + "/" + name, folder + "/" + name);
  const testing::FifoWithPeer fifo(folder + "/fifo.tavrin.sync.enc", Peer::writer);
  // A FIFO reached through a link, beside the one that lies in the folder itself.
  const testing::FifoWithPeer far(shared.file("far-fifo"), Peer::writer);
  fs::create_symlink(far.path(), folder + "/pipe.tavrin.sync.enc");
  std::ofstream(folder + "/huge.tavrin.sync.enc").put('x');
  // Stretched to 64 MiB without writing that much, twice what a reader accepts.
  fs::resize_file(folder + "/huge.tavrin.sync.enc", std::uint64_t{64} << 20);

  // Entries that cannot be read are passed over and do not fail the import.
  EXPECT_EQ(a.data("sync_import", folder_args()),
            (Json{{"importedCount", 0}, {"processedFiles", Json::array()}}));
  EXPECT_TRUE(a.data("entries_get_by_date", {{"date", "2025-01-02"}})["entry"].is_null());
}

}  // namespace
}  // namespace journaling_app::sync
