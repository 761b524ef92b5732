/*
 * Runs the database export and import commands through a CommandRunner against a SQLite journal in
 * a temp dir, with fake dialogs giving the user's answers. The memory text of one entry is the
 * marker: it reads "before" while a backup is taken, is set to "after", and then tells by its
 * value whether an import replaced the data. The commands report failures inside the JSON answer,
 * so tests compare its code and message. The dialog log shows what was asked, and whether a step
 * ran before or after a dialog.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "db/backup.h"
#include "db/connection.h"
#include "db/db_commands.h"
#include "db/schema.h"
#include "support/fake_dialogs.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "util/file.h"
#include "util/gzip.h"

namespace journaling_app::db {
namespace {

using journaling_app::testing::CommandRunner;
using journaling_app::testing::FakeDialogs;
using journaling_app::testing::TempDir;
using util::Json;

// Each char becomes one byte, so "\x8b" gives 139 even where char is signed. A literal passed here
// ends at its first zero byte.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// Member order matters: dir comes first because db is built from it, and runner comes last so that
// it is destroyed before the dialogs it was given a pointer to.
struct Harness {
  TempDir dir;
  std::string db = dir.file("journaling.sqlite");
  FakeDialogs dialogs;
  std::unique_ptr<CommandRunner> runner;

  // The schema must exist before set_memory can insert the marker entry, so the runner is built
  // only over a database that is ready to export.
  Harness() {
    EXPECT_TRUE(init_database(db));
    set_memory("before");
    platform::Platform platform;
    platform.dialogs = &dialogs;
    runner = std::make_unique<CommandRunner>(
        commands::db_command_rows(), ManagedState{db, AppState{db, dir.path().string()}}, platform);
  }

  // Opens a connection of its own for each statement. A failed ASSERT leaves only this function,
  // so the calling test carries on.
  void exec(const std::string& sql) {
    auto conn = open_connection(db);
    ASSERT_TRUE(conn->exec(sql)) << sql;
  }
  // The first call inserts entry e1 and later calls update it, so the row count stays the same.
  // The text is pasted into the SQL literal and must hold no single quote.
  void set_memory(const std::string& memory) {
    exec(
        "INSERT INTO daily_entries (id, userId, date, memory, createdAt, updatedAt) VALUES ('e1', "
        "'00000000-0000-0000-0000-000000000001', '2024-05-01', '" +
        memory + "', 'c', 'u') ON CONFLICT(id) DO UPDATE SET memory = excluded.memory");
  }
  // Failures come back as bracketed text, which equals neither "before" nor "after", so a
  // comparison fails with a readable reason. A step that errors and an empty result both give "[no
  // row]".
  std::string memory() {
    auto conn = open_connection(db);
    auto stmt = conn->prepare("SELECT memory FROM daily_entries WHERE id = 'e1'");
    if (!stmt) return "[" + stmt.error().message + "]";
    auto row = stmt->step();
    return row && *row ? stmt->column_text(0) : "[no row]";
  }

  // Resolved does not mean successful: a cancelled or failed export also resolves, with success
  // false in its body. Tests of such outcomes pass the returned answer to expect_error.
  Json call(const std::string& command, const Json& args = Json::object()) {
    auto r = runner->call(command, args);
    EXPECT_TRUE(r->resolved()) << r->text();
    return r->json();
  }
  // Writes a backup file the way the commands do.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir.file(name);
    EXPECT_TRUE(util::write_file_atomic(path, bytes));
    return path;
  }
  // Exports the database as it stands at the call, so the marker must still read "before" when a
  // backup meant for a later import is taken. The result is dereferenced unchecked, so the
  // database must be exportable.
  std::vector<std::uint8_t> plain_backup() { return *export_database(db); }
  std::vector<std::uint8_t> sealed_backup(const std::string& passphrase) {
    return encrypted_backup_file(*export_database_encrypted(db, passphrase), "t");
  }
};

// Compares the whole object, so an extra key such as "data" in a failure answer fails the test
// too.
void expect_error(const Json& answer, const char* code, const std::string& message) {
  EXPECT_EQ(answer, Json({{"code", code}, {"error", message}, {"success", false}})) << answer;
}

// Ends the messages for a missing or unparsable metadata line, the two failures a plain backup
// under an .enc name can cause. It opens with a full stop because it continues a sentence.
constexpr const char* kHint =
    ". This may be a plaintext .tavrin file - please rename it to remove the .enc extension.";

TEST(DatabaseExport, WritesThePlainBackupWhereTheUserChose) {
  Harness h;
  h.dialogs.save_answer = h.dir.file("mine.tavrin");
  EXPECT_EQ(h.call("database_export"),
            Json({{"data", {{"path", *h.dialogs.save_answer}}}, {"success", true}}));
  auto file = util::read_file(*h.dialogs.save_answer);
  ASSERT_TRUE(file);
  // Holds only if exporting unchanged data twice gives identical bytes.
  EXPECT_EQ(*file, h.plain_backup());
  struct stat st {};
  ASSERT_EQ(::stat(h.dialogs.save_answer->c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto request = h.dialogs.requests().at(0);
  EXPECT_EQ(request.kind, "save");
  ASSERT_TRUE(request.filter);
  EXPECT_EQ(request.filter->name, "Tavrin Database");
  EXPECT_EQ(request.filter->extensions, std::vector<std::string>{"tavrin"});
  EXPECT_EQ(request.suggested_name, "tavrin_export.tavrin");
}

TEST(DatabaseExportEncrypted, WritesMetadataLineThenSealedPayload) {
  Harness h;
  h.dialogs.save_answer = h.dir.file("mine.tavrin.enc");
  // A single space counts as a passphrase; only the empty string is refused as missing.
  EXPECT_EQ(h.call("database_export_encrypted", {{"passphrase", " "}}),
            Json({{"data", {{"path", *h.dialogs.save_answer}}}, {"success", true}}));
  const auto request = h.dialogs.requests().at(0);
  EXPECT_EQ(request.filter->name, "Encrypted Tavrin Database");
  EXPECT_EQ(request.filter->extensions, std::vector<std::string>{"tavrin.enc"});
  EXPECT_EQ(request.suggested_name, "tavrin_export.tavrin.enc");

  auto file = util::read_file(*h.dialogs.save_answer);
  ASSERT_TRUE(file);
  const std::string text(file->begin(), file->end());
  const auto newline = text.find('\n');
  // The salt pattern is 43 base64 characters and one "=", 44 in all, which decode to 32 bytes.
  EXPECT_TRUE(std::regex_match(
      text.substr(0, newline),
      std::regex(R"(\{"salt":"[A-Za-z0-9+/]{43}=","timestamp":"\d{4}-\d\d-\d\dT[0-9:.]+\+00:00",)"
                 R"("version":1\})")))
      << text.substr(0, newline);
  // The line feed's index plus one is the length of the header, so a line feed at index 100 leaves
  // the file size minus 101 for the payload. Sealing adds a fixed 40 bytes to the plain backup.
  EXPECT_EQ(file->size() - newline - 1, h.plain_backup().size() + 40);

  // It opens with the one space it was sealed with, and with nothing else.
  h.set_memory("after");
  h.dialogs.open_answer = h.dialogs.save_answer;
  expect_error(h.call("database_import_encrypted", {{"passphrase", "  "}}), "IMPORT_ERROR",
               "Decryption failed: authentication failed");
  EXPECT_EQ(h.memory(), "after");
  EXPECT_EQ(h.call("database_import_encrypted", {{"passphrase", " "}})["success"], true);
  EXPECT_EQ(h.memory(), "before");
}

TEST(DatabaseExports, FailuresAndCancels) {
  for (const char* command : {"database_export", "database_export_encrypted"}) {
    const Json args = {{"passphrase", "pw"}};
    {
      // With no save_answer set, the fake dialog answers as if the user had closed it.
      Harness h;  // cancelled: nothing written
      expect_error(h.call(command, args), "CANCELLED", "Export cancelled");
      EXPECT_EQ(h.dialogs.kinds(), std::vector<std::string>{"save"});
      // Counts directory entries; a partly written or temporary file left behind would make it
      // more than one.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 1)
          << "only the journal";
    }
    {
      Harness h;
      // The parent directory does not exist, so the dialog succeeds and the write is what fails.
      h.dialogs.save_answer = h.dir.file("missing/backup.tavrin");
      expect_error(h.call(command, args), "FILE_WRITE_ERROR",
                   "Failed to write file: No such file or directory");
    }
    {
      Harness h;  // the dump fails before any dialog
      // Without this table the export query finds nothing to return. A save_answer is still given,
      // so the empty dialog log below shows that the dump comes before the question.
      h.exec("DROP TABLE sync_meta");
      h.dialogs.save_answer = h.dir.file("backup.tavrin");
      expect_error(h.call(command, args), "EXPORT_ERROR",
                   std::string(command) == "database_export"
                       ? "Query returned no rows"
                       : "Database export failed: Query returned no rows");
      EXPECT_TRUE(h.dialogs.kinds().empty());
    }
  }
  Harness h;
  h.dialogs.save_answer = h.dir.file("backup.tavrin.enc");
  // The passphrase is checked before the dialog, so the user is not asked for a place that could
  // not be used.
  expect_error(h.call("database_export_encrypted", {{"passphrase", ""}}), "MISSING_PASSPHRASE",
               "Passphrase is required");
  EXPECT_TRUE(h.dialogs.kinds().empty());
}

TEST(DatabaseImportEncrypted, TheNameChoosesTheRoad) {
  Harness h;
  // Both backups are taken while the marker reads "before", so a successful import brings that
  // value back.
  const auto plain = h.plain_backup();
  const auto sealed = h.sealed_backup("pw");
  h.set_memory("after");
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string passphrase;
    const char* code;  // nullptr: imported
    std::string message;
  };
  // A name ending in lower-case ".enc" takes the encrypted road and any other name the plain one,
  // so ".ENC" sends sealed bytes to the gzip reader. On the encrypted road the passphrase is
  // checked first, then the line feed, the JSON, the salt's presence and its decoding. In "a-b_"
  // the bad symbol is "-", code 45, at offset 1.
  const Case cases[] = {
      {"backup.tavrin", plain, "ignored", nullptr, ""},
      {"backup.tavrin.enc", sealed, "pw", nullptr, ""},
      {"backup.enc", sealed, "pw", nullptr, ""},
      {"no-extension", plain, "", nullptr, ""},
      {"backup.tavrin.ENC", sealed, "pw", "IMPORT_ERROR", "Import failed: invalid gzip header"},
      {"backup.tavrin", sealed, "pw", "IMPORT_ERROR", "Import failed: invalid gzip header"},
      {"empty.tavrin.enc", sealed, "", "MISSING_PASSPHRASE",
       "Passphrase is required for encrypted files"},
      {"plain.tavrin.enc", bytes_of("\x1f\x8b\x08 no line feed"), "pw", "INVALID_FORMAT",
       std::string("Invalid file format: missing metadata") + kHint},
      {"plain2.tavrin.enc", bytes_of("\x1f\x8b\x08\n"), "pw", "INVALID_METADATA",
       "Invalid metadata: [json.exception.parse_error.101] parse error at line 1, column 1: "
       "syntax error while parsing value - invalid literal; last read: '<U+001F>'" +
           std::string(kHint)},
      {"version.tavrin.enc", bytes_of("{\"version\":1}\nxx"), "pw", "MISSING_SALT",
       "Missing salt in metadata"},
      {"number.tavrin.enc", bytes_of("{\"salt\":5}\nxx"), "pw", "MISSING_SALT",
       "Missing salt in metadata"},
      {"wrong.tavrin.enc", sealed, "PW", "IMPORT_ERROR",
       "Decryption failed: authentication failed"},
      {"badsalt.tavrin.enc", bytes_of("{\"salt\":\"a-b_\"}\nxx"), "pw", "IMPORT_ERROR",
       "Invalid salt: Invalid symbol 45, offset 1."},
  };
  for (const auto& c : cases) {
    // A successful case leaves "before" behind, so the marker is reset for each case.
    h.set_memory("after");
    // Two cases share the name "backup.tavrin"; the later write replaces the earlier file.
    h.dialogs.open_answer = h.write(c.name, c.bytes);
    const Json answer = h.call("database_import_encrypted", {{"passphrase", c.passphrase}});
    if (c.code == nullptr) {
      EXPECT_EQ(answer, Json({{"data", {{"imported", true}, {"path", *h.dialogs.open_answer}}},
                              {"success", true}}))
          << c.name;
      EXPECT_EQ(h.memory(), "before") << c.name;
    } else {
      expect_error(answer, c.code, c.message);
      EXPECT_EQ(h.memory(), "after") << c.name;
    }
  }
}

TEST(DatabaseImportEncrypted, AsksFirstAndReadsOnlyAfterYes) {
  Harness h;
  // The file is missing on purpose: CANCELLED instead of a read error shows that nothing was read
  // before the confirmation.
  h.dialogs.open_answer = h.dir.file("does-not-exist.tavrin.enc");
  h.dialogs.confirm_answer = false;
  expect_error(h.call("database_import_encrypted", {{"passphrase", "pw"}}), "CANCELLED",
               "Import cancelled");  // a read would have failed
  const auto requests = h.dialogs.requests();
  ASSERT_EQ(requests.size(), 2u);
  // This command takes both plain and sealed files, so its open dialog carries no filter.
  EXPECT_FALSE(requests[0].filter);
  EXPECT_EQ(requests[1].title, "Confirm Database Import");
  // The warning names only the file, not its full path.
  EXPECT_EQ(requests[1].message,
            "WARNING: This will replace ALL your current data with the contents of:\n\n"
            "does-not-exist.tavrin.enc\n\nThis action cannot be undone. Are you sure you want to "
            "continue?");

  h.dialogs.confirm_answer = true;
  expect_error(h.call("database_import_encrypted", {{"passphrase", "pw"}}), "FILE_READ_ERROR",
               "Failed to read file: No such file or directory");

  // A fresh harness has no open_answer, so the command stops at the first dialog and never asks
  // for confirmation.
  Harness cancelled;
  expect_error(cancelled.call("database_import_encrypted", {{"passphrase", "pw"}}), "CANCELLED",
               "Import cancelled");
  EXPECT_EQ(cancelled.dialogs.kinds(), std::vector<std::string>{"open"});
}

TEST(DatabaseImport, AnswersAndTracesEachOutcome) {
  Harness h;
  // The quotes in the name make the trace show how it escapes a path.
  const auto plain = h.write("good \"one\".tavrin", h.plain_backup());
  const auto broken = h.write("broken.tavrin", bytes_of("not a backup"));
  struct Case {
    const char* name;
    std::optional<std::string> chosen;
    bool confirm;
    const char* code;
    std::string message;
    std::string trace;  // the whole trace, or how it ends
  };
  const std::string start = "database_import command called\nOpening file dialog...\n";
  // The trace prints paths in double quotes, with a backslash before each inner quote.
  const std::string quoted = "\"" + h.dir.path().string() + "/good \\\"one\\\".tavrin\"";
  const std::string chosen =
      start + "File dialog result: Some(" + quoted + ")\nFile selected: " + quoted + "\n";
  const std::string size = std::to_string(h.plain_backup().size());
  // "not a backup" is 12 bytes long, the size in the last trace. That case gets through the read
  // and fails in the restore.
  const Case cases[] = {
      {"imported", plain, true, nullptr, "",
       chosen + "File read successfully, size: " + size +
           " bytes\nStarting database import...\nDatabase import successful\n"},
      {"cancelled", std::nullopt, true, "CANCELLED", "Import cancelled",
       start + "File dialog result: None\nFile dialog cancelled\n"},
      {"not confirmed", plain, false, "CANCELLED", "Import cancelled",
       chosen + "Import cancelled by user\n"},
      {"unreadable", h.dir.file("gone.tavrin"), true, "FILE_READ_ERROR",
       "Failed to read file: No such file or directory",
       "Failed to read file: No such file or directory\n"},
      {"restore fails", broken, true, "IMPORT_ERROR", "invalid gzip header",
       "File read successfully, size: 12 bytes\nStarting database import...\n"
       "Database import failed: invalid gzip header\n"},
  };
  for (const auto& c : cases) {
    h.set_memory("after");
    h.dialogs.open_answer = c.chosen;
    h.dialogs.confirm_answer = c.confirm;
    ::testing::internal::CaptureStdout();
    const Json answer = h.call("database_import");
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (c.code == nullptr) {
      EXPECT_EQ(answer["data"], Json({{"imported", true}, {"path", plain}})) << c.name;
      EXPECT_EQ(h.memory(), "before");
    } else {
      expect_error(answer, c.code, c.message);
      EXPECT_EQ(h.memory(), "after");
    }
    // Traces built on start or chosen are given from the first line. The last two cases give only
    // the ending, so the opening lines are checked separately.
    EXPECT_TRUE(out.ends_with(c.trace) && out.starts_with(start)) << c.name << ":\n" << out;
  }
  // The dialog log grows over the whole loop; entry 0 is the first case's open dialog.
  EXPECT_EQ(h.dialogs.requests().at(0).filter->name, "Tavrin Database");
}

TEST(DatabaseImportFromPath, RestoresAnyNameAsPlainBackup) {
  Harness h;
  const auto plain = h.write("odd-name.bin", h.plain_backup());
  const auto sealed = h.write("backup.tavrin.enc", h.sealed_backup("pw"));
  h.set_memory("after");
  // The .enc name changes nothing here: the sealed file opens with its metadata line, which is no
  // gzip header.
  expect_error(h.call("database_import_from_path", {{"filePath", sealed}}), "IMPORT_ERROR",
               "invalid gzip header");
  expect_error(h.call("database_import_from_path", {{"filePath", h.dir.file("gone.tavrin")}}),
               "FILE_READ_ERROR", "Failed to read file: No such file or directory");

  // Only regular files of a backup's size are read: a device never ends, a FIFO blocks its reader.
  const auto fifo = h.dir.file("fifo.tavrin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto huge = h.dir.file("huge.tavrin");
  ASSERT_TRUE(h.write("huge.tavrin", {}) == huge);
  // 300 << 20 is 314572800 bytes, above the limit of 256 MiB, which is 268435456.
  ASSERT_EQ(::truncate(huge.c_str(), 300 << 20), 0);  // sparse: takes no disk
  const std::pair<std::string, std::string> refused[] = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {h.dir.path().string(), "not a regular file"},
      {huge, "larger than 256 MiB"},
  };
  for (const auto& [path, why] : refused)
    expect_error(h.call("database_import_from_path", {{"filePath", path}}), "FILE_READ_ERROR",
                 "Failed to read file: " + why);
  // One check covers all the failures above, since nothing in between sets the marker again.
  EXPECT_EQ(h.memory(), "after");
  // Compares the raw text, so the order of the keys counts as well as their values.
  EXPECT_EQ(h.runner->call("database_import_from_path", {{"filePath", plain}})->text(),
            "{\"data\":{\"imported\":true,\"path\":" + Json(plain).dump() + "},\"success\":true}");
  EXPECT_EQ(h.memory(), "before");
  EXPECT_TRUE(h.dialogs.kinds().empty());
}

}  // namespace
}  // namespace journaling_app::db
