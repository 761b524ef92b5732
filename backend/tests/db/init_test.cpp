/*
 * Exercises database creation and upgrade, connection settings and the transaction wrapper on real
 * SQLite files in temporary directories. Opening a connection creates no tables, so tests that
 * need them call init_database first and then work through connections to the same path. The
 * locking tests keep two connections open at once, because SQLite's locks stand between
 * connections and not within one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "db/connection.h"
#include "db/schema.h"
#include "support/temp_dir.h"

namespace journaling_app::db {
namespace {

using testing::TempDir;

// Each call opens a new connection, so it sees only what has been committed to the file. The
// statement must yield at least one row; the first column of the first row is returned as text.
std::string query_text(const std::string& path, const std::string& sql) {
  auto conn = open_connection(path);
  EXPECT_TRUE(conn) << conn.error().message;
  auto stmt = conn->prepare(sql);
  EXPECT_TRUE(stmt) << stmt.error().message;
  auto row = stmt->step();
  EXPECT_TRUE(row && *row);
  return stmt->column_text(0);
}

// The value is read as text and then parsed, so that text must begin with a number; std::stoll
// throws otherwise.
std::int64_t query_int(const std::string& path, const std::string& sql) {
  return std::stoll(query_text(path, sql));
}

TEST(InitDatabase, FirstStartCreatesSchemaAndLocalUser) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));

  // In WAL mode a reader keeps its state while another connection commits. The deferred
  // transaction test at the end depends on that.
  EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal");
  // Counting by name leaves out tables that SQLite adds for itself, so exactly the five listed
  // ones must exist.
  EXPECT_EQ(query_int(path,
                      "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                      "('users','daily_entries','todos','sync_meta','settings')"),
            5);
  EXPECT_EQ(query_int(path,
                      "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN "
                      "('idx_daily_entries_user_date','idx_todos_user_date',"
                      "'idx_daily_entries_updated','idx_todos_updated')"),
            4);
  EXPECT_EQ(query_int(path, "SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(query_int(path,
                      "SELECT COUNT(*) FROM users WHERE id = "
                      "'00000000-0000-0000-0000-000000000001' AND email IS NULL AND "
                      "name IS NULL AND createdAt LIKE '%+00:00'"),
            1);

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode. What remains must be read and write for the
  // owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InitDatabase, SecondStartChangesNothing) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  const auto created = query_text(path, "SELECT createdAt FROM users");
  // The pause moves the clock on, so a createdAt written again by the second start would differ
  // from the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(init_database(path));
  EXPECT_EQ(query_int(path, "SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(query_text(path, "SELECT createdAt FROM users"), created);
}

TEST(InitDatabase, AddsMissingDeletedAtLastKeepingRowsLive) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  {
    auto conn = open_connection(path);
    ASSERT_TRUE(conn);
    // These tables lack deletedAt and declare no foreign keys, which is why the rows may name a
    // user 'u' that has no row. The inner scope closes the connection before init_database opens
    // the file.
    ASSERT_TRUE(conn->exec(
        "CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT UNIQUE, name TEXT, createdAt TEXT "
        "NOT NULL);"
        "CREATE TABLE daily_entries (id TEXT PRIMARY KEY, userId TEXT NOT NULL, date TEXT NOT "
        "NULL, gratitudes TEXT, memory TEXT, accomplishments TEXT, journal TEXT, createdAt TEXT "
        "NOT NULL, updatedAt TEXT NOT NULL, UNIQUE(userId, date));"
        "CREATE TABLE todos (id TEXT PRIMARY KEY, userId TEXT NOT NULL, date TEXT NOT NULL, "
        "title TEXT NOT NULL, completed INTEGER NOT NULL DEFAULT 0, createdAt TEXT NOT NULL, "
        "updatedAt TEXT NOT NULL);"
        "INSERT INTO daily_entries VALUES ('e1','u','2024-01-01',NULL,'m',NULL,NULL,'c','u');"
        "INSERT INTO todos VALUES ('t1','u','2024-01-01','x',0,'c','u');"));
  }
  ASSERT_TRUE(init_database(path));
  for (const char* table : {"daily_entries", "todos"}) {
    const std::string t(table);
    // cid is the column's position and only the first row is read, so descending order gives the
    // last column. ALTER TABLE ADD COLUMN appends there.
    EXPECT_EQ(query_text(path, "SELECT name FROM pragma_table_info('" + t + "') ORDER BY cid DESC"),
              "deletedAt");
    // The row from before the upgrade must still be there with a NULL mark, which means not
    // deleted.
    EXPECT_EQ(query_int(path, "SELECT COUNT(*) FROM " + t + " WHERE deletedAt IS NULL"), 1);
  }
}

TEST(InitDatabase, InsertsLocalUserBesideAForeignOne) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  {
    auto conn = open_connection(path);
    // The table ends up with one user, but not the local one, so a check for an empty table would
    // not notice that the local user is missing.
    ASSERT_TRUE(
        conn->exec("DELETE FROM users; INSERT INTO users VALUES ('other', NULL, NULL, 'c')"));
  }
  ASSERT_TRUE(init_database(path));
  EXPECT_EQ(query_int(path, "SELECT COUNT(*) FROM users"), 2);
  auto conn = open_connection(path);
  // The insert goes through only if the local user's row is really back, since the connection
  // enforces the foreign key.
  EXPECT_TRUE(
      conn->exec("INSERT INTO todos (id, userId, date, title, createdAt, updatedAt) VALUES "
                 "('t', '00000000-0000-0000-0000-000000000001', 'd', 'x', 'c', 'u')"));
}

TEST(OpenConnection, EnforcesForeignKeys) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  auto conn = open_connection(path);
  ASSERT_TRUE(conn);
  // No user has the id 'nobody'. SQLite checks foreign keys only on connections that turn this on,
  // so the refusal shows that open_connection does so.
  auto r = conn->exec(
      "INSERT INTO todos (id, userId, date, title, createdAt, updatedAt) "
      "VALUES ('t', 'nobody', 'd', 'x', 'c', 'u')");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "FOREIGN KEY constraint failed");
}

TEST(OpenConnection, MissingDirectoryFailsAtOpen) {
  TempDir dir;
  // The error has to come from opening, not from the first statement. SQLite would create a
  // missing file, but not its directory.
  auto conn = open_connection(dir.file("missing/journaling.sqlite"));
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message, "unable to open database file");
  EXPECT_FALSE(init_database(dir.file("missing/journaling.sqlite")));
}

TEST(OpenConnection, WriterWaitsForLockThenSucceedsOrTimesOut) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  auto holder = open_connection(path);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for the first write.
  ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE"));

  // Released after 300 ms: the second writer waits and succeeds.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(holder->exec("COMMIT"));
  });
  auto writer = open_connection(path);
  EXPECT_TRUE(writer->exec("INSERT INTO settings VALUES ('k', 'v')"));
  // The thread uses `holder` for its COMMIT, so it must be finished before this thread uses that
  // connection again.
  release.join();

  // Held past the 5 s timeout: the writer gives up with the library's text.
  ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE"));
  // This call blocks for the whole timeout, so the test takes more than five seconds.
  auto r = writer->exec("INSERT INTO settings VALUES ('k2', 'v')");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "database is locked");
  EXPECT_TRUE(holder->exec("ROLLBACK"));
}

// ---- Transactions ----------------------------------------------------------------------------

static_assert(!std::is_copy_constructible_v<Transaction> &&
              !std::is_copy_assignable_v<Transaction>);

// Counts through the connection it is given, not a new one, so the result reflects that
// connection's open transaction.
std::int64_t settings_rows(Connection& conn) {
  auto stmt = conn.prepare("SELECT COUNT(*) FROM settings");
  EXPECT_TRUE(stmt && stmt->step());
  return stmt->column_int(0);
}

// The Result is handed back unchecked, so the helper serves both for writes that must succeed and
// for writes that must be blocked.
Result<void> put_setting(Connection& conn, const std::string& key) {
  return conn.exec("INSERT INTO settings VALUES ('" + key + "', 'v')");
}

TEST(Transaction, RollsBackUnlessCommitted) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  auto conn = open_connection(path);
  {
    // Nothing commits this transaction, so leaving the scope has to roll it back. If it stayed
    // open, the next begin on the same connection would fail, since SQLite does not nest
    // transactions.
    auto dropped = Transaction::begin(*conn, Transaction::Immediate);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(put_setting(*conn, "dropped"));
  }
  {
    auto failed = Transaction::begin(*conn, Transaction::Immediate);
    ASSERT_TRUE(put_setting(*conn, "failed"));
    // commit_with looks at the result it is given: an error is passed on unchanged and the write
    // is not kept.
    auto r = failed->commit_with(Result<int>(fail("a later step failed")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "a later step failed");
  }
  EXPECT_EQ(settings_rows(*conn), 0);
  {
    auto begun = Transaction::begin(*conn, Transaction::Deferred);
    ASSERT_TRUE(put_setting(*conn, "kept"));
    Transaction moved = std::move(*begun);  // the moved-from one rolls nothing back
    // Assigning an error destroys the moved-from transaction while `moved` is still open. A
    // rollback at this point would lose the row "kept".
    begun = fail("gone");
    // With a success, commit_with commits and hands the value through, here 7.
    EXPECT_EQ(moved.commit_with(Result<int>(7)), 7);
  }
  EXPECT_EQ(settings_rows(*conn), 1);
}

TEST(Transaction, ImmediateLocksAtItsStartDeferredReadsOneState) {
  TempDir dir;
  const auto path = dir.file("journaling.sqlite");
  ASSERT_TRUE(init_database(path));
  auto conn = open_connection(path);
  auto other = open_connection(path);
  // Without a wait, a held lock is reported at once and the test does not sit through the usual
  // timeout.
  ASSERT_TRUE(other->exec("PRAGMA busy_timeout = 0"));

  {
    // `conn` has written nothing yet when `other` is refused, so the lock must come from the begin
    // itself.
    auto immediate = Transaction::begin(*conn, Transaction::Immediate);
    auto r = put_setting(*other, "a");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "database is locked");
  }
  auto deferred = Transaction::begin(*conn, Transaction::Deferred);
  // This read is needed: a deferred transaction fixes the state it sees at its first read, not at
  // BEGIN. Without it, the count after the write of "b" would be 1.
  EXPECT_EQ(settings_rows(*conn), 0);
  ASSERT_TRUE(put_setting(*other, "b"));  // a read takes no write lock
  EXPECT_EQ(settings_rows(*conn), 0);     // and keeps seeing the state it started with
  ASSERT_TRUE(deferred->commit());
  // The commit let go of the old state, so the same connection now sees the other one's row.
  EXPECT_EQ(settings_rows(*conn), 1);
}

}  // namespace
}  // namespace journaling_app::db
