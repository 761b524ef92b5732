/*
 * Checks what happens between launching the program and the first page: finding the data
 * directory, preparing the journal database, reporting a failure that ends the start, and passing
 * on backup files named on the command line. Most tests give prepare_journal an environment that
 * points into a temporary directory, collect its output lines, and then inspect the returned state
 * and the files on disk. A journal left by the older program is copied only while no new one
 * exists. A failed copy is reported and start-up goes on, but a data directory or database that
 * cannot be used ends it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ipc/event_bus.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace journaling_app::app {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The name of the program's directory below the data home; the literal paths expected in the
// directory test repeat it.
constexpr std::string_view kId = "com.kelvaro.tavrin";

// The callbacks from output() hold a pointer to this object, so it must outlive them and stay
// where it is.
struct Captured {
  std::vector<std::string> out, err;
  StartupOutput output() {
    return {[this](std::string_view l) { out.emplace_back(l); },
            [this](std::string_view l) { err.emplace_back(l); }};
  }
};

// An ASSERT in a helper ends only the helper: the failure is recorded, but the calling test goes
// on.
void exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A query that cannot be prepared, for example because the table is missing, also gives an empty
// list.
std::vector<std::string> journal_texts(const std::string& path) {
  std::vector<std::string> texts;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT journal FROM daily_entries ORDER BY date", -1, &st, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return texts;
}

// A journal of the older program, left in WAL mode with its last write still in the -wal file.
void make_legacy_journal(const fs::path& path, const std::string& journal_text) {
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // With automatic checkpoints off, SQLite does not move later commits from the log into the main
  // file by itself. The table has no deletedAt column, which lets a test see whether the copy was
  // upgraded.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
               "CREATE TABLE daily_entries (id TEXT PRIMARY KEY, userId TEXT, date TEXT,"
               " gratitudes TEXT, memory TEXT, accomplishments TEXT, journal TEXT,"
               " createdAt TEXT, updatedAt TEXT);",
               nullptr, nullptr, nullptr);
  // Moves the table into the main file and empties the log, so the row inserted next is the only
  // thing in it.
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  // The text is pasted into the SQL as it is, so it must not contain a single quote.
  const std::string insert =
      "INSERT INTO daily_entries (id, userId, date, journal, createdAt, updatedAt) VALUES ('e1', "
      "'00000000-0000-0000-0000-000000000001', "
      "'2024-03-01', '" +
      journal_text + "', '2024-03-01T00:00:00Z', '2024-03-01T00:00:00Z');";
  ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Copy the files while the connection is open, as an older program killed mid-run would leave
  // them: the row lives only in the -wal file.
  fs::copy_file(path, path.string() + ".keep");
  fs::copy_file(path.string() + "-wal", path.string() + "-wal.keep");
  // Closing the last connection writes the log into the database and deletes it. The copies taken
  // before are therefore put back only afterwards.
  sqlite3_close(db);
  fs::rename(path.string() + ".keep", path);
  fs::rename(path.string() + "-wal.keep", path.string() + "-wal");
}

// Data home and user home are separate folders below one temporary directory, and neither is
// created here. The expected paths are put together by hand and not asked of app_data_dir, so an
// error there shows. Only legacy() uses the module's own function.
struct Home {
  TempDir tmp;
  StartupEnv env() const {
    return {(tmp.path() / "data").string(), (tmp.path() / "home").string()};
  }
  fs::path data_dir() const { return tmp.path() / "data" / kId; }
  fs::path db() const { return data_dir() / "journaling.sqlite"; }
  fs::path legacy() const { return *legacy_database_path(env()); }
};

TEST(DataDir, FollowsTheBaseDirectoryRules) {
  // An absolute XDG data home wins. An empty, relative or missing one is passed over in favour of
  // .local/share below the home directory, and with neither value there is no directory at all.
  struct Case {
    std::optional<std::string> xdg, home;
    const char* expected;  // nullptr: no directory
  } cases[] = {
      {"/x/data", "/home/u", "/x/data/com.kelvaro.tavrin"},
      {"", "/home/u", "/home/u/.local/share/com.kelvaro.tavrin"},
      {"relative/data", "/home/u", "/home/u/.local/share/com.kelvaro.tavrin"},
      {std::nullopt, "/home/u", "/home/u/.local/share/com.kelvaro.tavrin"},
      {std::nullopt, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    auto dir = app_data_dir({c.xdg, c.home}, kId);
    if (c.expected == nullptr) {
      EXPECT_FALSE(dir);
    } else {
      ASSERT_TRUE(dir) << c.expected;
      EXPECT_EQ(dir->string(), c.expected);
    }
  }
  EXPECT_EQ(legacy_database_path({std::nullopt, "/home/u"})->string(),
            "/home/u/Library/Application Support/YourAppName/journaling.sqlite");
}

TEST(PrepareJournal, FreshStartCreatesAPrivateDirectoryAndTheJournalSilently) {
  Home home;
  Captured io;
  auto state = prepare_journal(home.env(), kId, io.output());
  ASSERT_TRUE(state) << state.error().line;
  // The path is held twice in the state, once by itself and once in app_state, and both must name
  // the same file.
  EXPECT_EQ(*state->db_path, home.db().string());
  EXPECT_EQ(state->app_state->db_path, home.db().string());
  EXPECT_EQ(state->app_state->app_data_dir, home.data_dir().string());
  EXPECT_TRUE(fs::exists(home.db()));
  struct stat info {};
  ASSERT_EQ(::stat(home.data_dir().c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions: full access for the owner, none
  // for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(io.out.empty());
  EXPECT_TRUE(io.err.empty());
}

TEST(PrepareJournal, CopiesTheLegacyJournalWithItsLogOnceThenLeavesItAlone) {
  Home home;
  make_legacy_journal(home.legacy(), "from the old program");
  ASSERT_TRUE(fs::exists(home.legacy().string() + "-wal"));

  Captured io;
  ASSERT_TRUE(prepare_journal(home.env(), kId, io.output()));
  EXPECT_EQ(io.out, std::vector<std::string>{"Successfully migrated database from Electron"});
  EXPECT_TRUE(io.err.empty());
  // The write that lived only in the log survived the copy, and the copy was brought up to date.
  EXPECT_EQ(journal_texts(home.db().string()), std::vector<std::string>{"from the old program"});
  // The older table has no deletedAt column, so this query succeeds only if the copy was upgraded.
  exec(home.db().string(), "SELECT deletedAt FROM daily_entries");

  // Next start: the journal exists, so a changed legacy file is not looked at.
  fs::remove(home.legacy().string() + "-wal");
  fs::remove(home.legacy());
  make_legacy_journal(home.legacy(), "newer legacy text");
  Captured again;
  ASSERT_TRUE(prepare_journal(home.env(), kId, again.output()));
  EXPECT_TRUE(again.out.empty());
  EXPECT_EQ(journal_texts(home.db().string()), std::vector<std::string>{"from the old program"});
}

TEST(PrepareJournal, AFailedLegacyCopyIsReportedAndLeavesNoPartialJournal) {
  Home home;
  fs::create_directories(home.legacy());  // can be examined, but not read as a file
  Captured io;
  auto state = prepare_journal(home.env(), kId, io.output());
  // A failed copy is not fatal: the state is returned and the one error line tells of the failure.
  ASSERT_TRUE(state) << state.error().line;
  ASSERT_EQ(io.err.size(), 1u);
  EXPECT_TRUE(io.err[0].starts_with("Failed to migrate database from Electron: Is a directory"))
      << io.err[0];
  EXPECT_TRUE(io.out.empty());
  // Start-up went on with a fresh journal and no temporary file was left beside it.
  EXPECT_TRUE(journal_texts(home.db().string()).empty());
  // Comparing the start of the name allows the -wal and -shm files that SQLite keeps beside a
  // database.
  for (const auto& entry : fs::directory_iterator(home.data_dir()))
    EXPECT_TRUE(entry.path().filename().string().starts_with("journaling.sqlite")) << entry.path();
}

TEST(PrepareJournal, FatalFailuresEndWithStatus101AndTheirLine) {
  {
    Home home;
    fs::create_directories(home.db());  // the journal's path is taken by a folder
    Captured io;
    auto state = prepare_journal(home.env(), kId, io.output());
    ASSERT_FALSE(state);
    // The cause goes out at once as a line of its own, and the returned error carries the line and
    // the status with which the program ends.
    EXPECT_EQ(state.error().status, 101);
    ASSERT_EQ(io.err.size(), 1u);
    EXPECT_TRUE(io.err[0].starts_with("Failed to initialize database: ")) << io.err[0];
    EXPECT_TRUE(state.error().line.starts_with("error while setting up the application: "))
        << state.error().line;
  }
  {
    Home home;
    // With a plain file where a parent folder is needed, creating the directory fails for any
    // user, which a test built on permissions could not promise for root.
    std::ofstream(home.tmp.file("data")) << "a file where the data home should be";
    Captured io;
    auto state = prepare_journal(home.env(), kId, io.output());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().status, 101);
    EXPECT_TRUE(state.error().line.starts_with("failed to create app data dir: Not a directory"))
        << state.error().line;
  }
  {
    Captured io;
    // An environment without either variable leaves no place for the data directory, so this fails
    // before any file is touched.
    auto state = prepare_journal({}, kId, io.output());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().status, 101);
    EXPECT_EQ(state.error().line, "failed to get app data dir: unknown home directory");
  }
}

TEST(PrepareJournal, AFatalFailureIsShownInAnErrorDialogWithTheJournalsPath) {
  // Started from the desktop's menu, a line on standard error reaches no one.
  Home home;
  fs::create_directories(home.db());
  Captured io;
  auto state = prepare_journal(home.env(), kId, io.output());
  ASSERT_FALSE(state);
  testing::FakeDialogs dialogs;
  Captured report;
  // The line goes to the error output as before, but the dialog shows the more exact text that
  // prepare_journal had already written, followed by the journal's path, so the user knows which
  // file is concerned.
  report_fatal_startup(state.error(), "Tavrin", report.output(), &dialogs);
  EXPECT_EQ(report.err, std::vector{state.error().line});
  const auto asked = dialogs.requests();
  ASSERT_EQ(asked.size(), 1u);
  const auto& box = asked[0];
  EXPECT_EQ(box.kind, "error");
  EXPECT_EQ(box.title, "Tavrin could not start");
  EXPECT_EQ(box.message, io.err[0] + "\n\nThe journal: " + home.db().string());

  // A failure before the journal is known shows its line; without dialogs only the line is written.
  const FatalStartup early{"failed to get app data dir: unknown home directory"};
  report_fatal_startup(early, "Tavrin", report.output(), &dialogs);
  EXPECT_EQ(dialogs.requests().back().message, early.line);
  report_fatal_startup(early, "Tavrin", report.output(), nullptr);
  // Three reports gave three lines but two dialogs, as the last one had no dialogs to use.
  EXPECT_EQ(report.err.size(), 3u);
  EXPECT_EQ(dialogs.requests().size(), 2u);
}

// The first argument is the program itself and is skipped even when its name ends in .tavrin. The
// suffix must match in case and stand at the very end, so b.TAVRIN and c.tavrin.enc are left out,
// while a bare .tavrin counts. The order of the arguments is kept.
TEST(FileOpenArguments, OnlyExactSuffixAfterTheProgramPath) {
  const std::vector<std::string> argv = {"/opt/app.tavrin", "first.tavrin", "--hidden",
                                         "b.TAVRIN",        "c.tavrin.enc", "d.tavrinx",
                                         ".tavrin",         "--automation", "/tmp/second.tavrin"};
  EXPECT_EQ(backup_file_arguments(argv),
            (std::vector<std::string>{"first.tavrin", ".tavrin", "/tmp/second.tavrin"}));
  EXPECT_TRUE(backup_file_arguments(std::vector<std::string>{"only.tavrin"}).empty());
}

TEST(FileOpenArguments, EventsWaitForThePageThenArriveOnceInOrder) {
  ipc::EventBus bus;
  std::vector<std::string> delivered;
  bus.set_sink([&](const std::string& name, const util::Json& payload) {
    delivered.push_back(name + " " + payload.get<std::string>());
  });
  const std::vector<std::string> argv = {"tavrin", "a.tavrin", "b.tavrin"};
  // Nobody listens yet, so the bus has to hold both events although a sink is already set.
  emit_file_open_events(argv, bus);
  EXPECT_TRUE(delivered.empty());
  bus.listen("tavrin-file-opened");
  // Listening a second time must not deliver the held events again, or the page would open each
  // file twice.
  bus.listen("tavrin-file-opened");
  EXPECT_EQ(delivered, (std::vector<std::string>{"tavrin-file-opened a.tavrin",
                                                 "tavrin-file-opened b.tavrin"}));
}

}  // namespace
}  // namespace journaling_app::app
