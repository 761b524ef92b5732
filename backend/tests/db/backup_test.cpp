/*
 * Exercises the backup of a journal database: a gzip-compressed SQL script is exported, restored,
 * sealed with a passphrase and framed as a file. Tests build a journal in a temporary directory,
 * take or craft a script, import it, and compare text renderings of the schema and rows from
 * before and after. The refusal tests rest on that comparison: an import that fails must leave the
 * rendering unchanged, which is why one journal can serve a whole table of bad inputs. Crafted
 * scripts start from a real export or from definitions read out of a fresh journal, so they differ
 * from a valid backup in one chosen point. The helpers at the top are shared by the tests, so a
 * change in how they render a value affects many expectations.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "db/backup.h"
#include "db/connection.h"
#include "db/entries.h"
#include "db/schema.h"
#include "db/todos.h"
#include "support/temp_dir.h"
#include "util/base64.h"
#include "util/crypto.h"
#include "util/gzip.h"

namespace journaling_app::db {
namespace {

using testing::TempDir;

// A C string passed here becomes a string_view first, so it ends at its first NUL. Input that
// holds a NUL has to arrive as a std::string or a view with a length.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// ASSERT leaves this helper, not the test that called it: after a failed statement the test is
// marked failed but still runs on.
void exec(const std::string& path, const std::string& sql) {
  auto conn = open_connection(path);
  ASSERT_TRUE(conn) << conn.error().message;
  auto r = conn->exec(sql);
  ASSERT_TRUE(r) << r.error().message << "\n" << sql;
}

// Rows of a table, byte for byte (each value as its type and hex, so NUL and invalid UTF-8 count).
std::string rows_of(Connection& conn, const std::string& table) {
  // Builds one SQL expression per row. For columns id and name it is
  // typeof(id)||':'||hex(id)||','||typeof(name)||':'||hex(name). A NULL value gives "null:",
  // because hex of NULL is an empty string, so one NULL does not turn the whole concatenation into
  // NULL.
  std::string cols;
  // The table name is pasted into the SQL here and below, so this helper is for fixed, plain
  // names. A table that does not exist yields no columns rather than an error.
  auto info = conn.prepare("SELECT name FROM pragma_table_info('" + table + "')");
  while (info && *info->step()) {
    const auto c = info->column_text(0);
    cols += (cols.empty() ? "" : "||','||") + ("typeof(" + c + ")||':'||hex(" + c + ")");
  }
  // Keeps a dropped table apart from an empty one, which renders as an empty string.
  if (cols.empty()) return "(no table)\n";
  std::string out;
  // Rowid order makes the rendering repeatable and also makes the order of insertion part of what
  // is compared. The rowids themselves are not shown.
  auto stmt = conn.prepare("SELECT " + cols + " FROM " + table + " ORDER BY rowid");
  while (stmt && *stmt->step()) out += stmt->column_text(0) + "\n";
  return out;
}

// The stored definitions and rows of the given tables.
std::string tables_of(const std::string& path, std::initializer_list<const char*> tables) {
  auto conn = open_connection(path);
  EXPECT_TRUE(conn);
  std::string out;
  for (const char* table : tables) {
    // A missing table contributes its heading, an empty definition and "(no table)", so its loss
    // shows in a comparison instead of stopping the helper.
    auto stmt = conn->prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
    EXPECT_TRUE(stmt->bind(1, table));
    out += std::string("== ") + table + "\n" + (*stmt->step() ? stmt->column_text(0) : "") + "\n" +
           rows_of(*conn, table);
  }
  return out;
}

// Everything a restore may touch: the whole schema and every row of the five tables.
std::string fingerprint(const std::string& path) {
  // Objects of any type are listed by type and name, so an added trigger, view or index changes
  // the result. Definitions and rows follow for the five named tables. The inner block releases
  // the first connection before tables_of opens its own.
  std::string out;
  {
    auto conn = open_connection(path);
    auto stmt = conn->prepare("SELECT type || ' ' || name FROM sqlite_master ORDER BY name");
    while (*stmt->step()) out += stmt->column_text(0) + "\n";
  }
  return out + tables_of(path, {"users", "daily_entries", "todos", "sync_meta", "settings"});
}

// Helpers that return a value use EXPECT, since ASSERT needs a function returning void.
std::string dump_text(const std::string& path) {
  auto bytes = export_database(path);
  EXPECT_TRUE(bytes) << bytes.error().message;
  auto text = util::gzip_decompress(*bytes);
  EXPECT_TRUE(text);
  return *text;
}

// SQLite keeps the CREATE text without a closing semicolon and without IF NOT EXISTS, so callers
// add the semicolon when they build a script.
std::string stored_sql(const std::string& path, const std::string& table) {
  auto conn = open_connection(path);
  auto stmt = conn->prepare("SELECT sql FROM sqlite_master WHERE name = ?");
  EXPECT_TRUE(stmt->bind(1, table));
  EXPECT_TRUE(*stmt->step());
  return stmt->column_text(0);
}

constexpr const char* kUser = "'00000000-0000-0000-0000-000000000001'";

// dir must stay declared before path: members are initialised in order of declaration, and path is
// computed from dir. A constructor cannot use ASSERT, hence EXPECT.
struct Journal {
  TempDir dir;
  std::string path = dir.file("journaling.sqlite");
  Journal() { EXPECT_TRUE(init_database(path)); }
};

// A journal with text that tests the literal forms: quotes, line breaks, emoji, U+0000.
void fill(const std::string& path) {
  // Values are given by position, so they follow the column order of the fresh tables. Both tables
  // get one live row and one with a deletion mark (e2 and t2). The NUL is made with char(0), which
  // keeps a raw zero byte out of the SQL text. The settings row is there to show later that
  // backups leave settings alone.
  exec(path, std::string("INSERT INTO daily_entries VALUES ('e1', ") + kUser +
                 ", '2024-05-01', '[\"tea\",\"sun\"]', 'it''s raining', NULL, "
                 "'line one\nline two', '2024-05-01T08:00:00+00:00', "
                 "'2024-05-01T09:00:00.250+00:00', NULL);"
                 "INSERT INTO daily_entries VALUES ('e2', " +
                 kUser +
                 ", '2024-05-02', NULL, 'emoji \xF0\x9F\x8C\xB1 and '||char(0)||' nul', "
                 "'[]', char(0), '2024-05-02T08:00:00+00:00', '2024-05-02T08:00:00+00:00', "
                 "'2024-05-03T00:00:00+00:00');"
                 "INSERT INTO todos VALUES ('t1', " +
                 kUser +
                 ", '2024-05-01', 'buy \"milk\"', 0, 'c', 'u', NULL);"
                 "INSERT INTO todos VALUES ('t2', " +
                 kUser +
                 ", '2024-05-01', 'call mum', 1, 'c', 'u', 'd');"
                 "INSERT INTO sync_meta VALUES ('device-a', '2024-05-01T10:00:00+00:00');"
                 "INSERT INTO settings VALUES ('feedback', 'asked');");
}

// Compares the whole script and not fragments, so a change in spacing, table order or column lists
// fails here first. createdAt is read back from the database because it is set when the journal is
// created.
TEST(Dump, FreshJournalIsExactlyDefinitionsAndTheLocalUser) {
  Journal j;
  const std::string text = dump_text(j.path);
  auto conn = open_connection(j.path);
  auto stmt = conn->prepare("SELECT createdAt FROM users");
  ASSERT_TRUE(*stmt->step());
  const std::string created = stmt->column_text(0);

  // A table is written as its definition, ";\n\n", its rows with one line feed after each, then
  // one more line feed. With a row, as for users, that ends in ");\n\n"; a table without rows
  // therefore ends in three line feeds.
  const std::string want = stored_sql(j.path, "users") + ";\n\n" +
                           "INSERT INTO users (id, email, name, createdAt) VALUES "
                           "('00000000-0000-0000-0000-000000000001', NULL, NULL, '" +
                           created + "');\n\n" + stored_sql(j.path, "daily_entries") + ";\n\n\n" +
                           stored_sql(j.path, "todos") + ";\n\n\n" +
                           stored_sql(j.path, "sync_meta") + ";\n\n\n";
  EXPECT_EQ(text, want);
  EXPECT_TRUE(text.starts_with("CREATE TABLE users (\n    id TEXT PRIMARY KEY,")) << text;
  EXPECT_EQ(text.find("IF NOT EXISTS"), std::string::npos);
  EXPECT_EQ(text.find("settings"), std::string::npos);
  EXPECT_EQ(text.find("INDEX"), std::string::npos);

  auto bytes = export_database(j.path);
  ASSERT_TRUE(bytes);
  // The header's time field is zero, so the first ten bytes do not depend on when the export was
  // made.
  const std::vector<std::uint8_t> header = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes->begin()));
}

TEST(Dump, WritesEachValueLiteral) {
  Journal j;
  fill(j.path);
  const std::string text = dump_text(j.path);
  // Fragments that must appear somewhere in the script. A NUL inside text is spliced in as
  // '||char(0)||, while a value that is nothing but a NUL becomes a bare char(0) without empty
  // strings around it. The fragments ending in two line feeds also pin the row as the last of its
  // table.
  const char* lines[] = {
      "INSERT INTO daily_entries (id, userId, date, gratitudes, memory, accomplishments, "
      "journal, createdAt, updatedAt, deletedAt) VALUES ('e1', "
      "'00000000-0000-0000-0000-000000000001', '2024-05-01', '[\"tea\",\"sun\"]', "
      "'it''s raining', NULL, 'line one\nline two', '2024-05-01T08:00:00+00:00', "
      "'2024-05-01T09:00:00.250+00:00', NULL);\n",
      ", '2024-05-02', NULL, 'emoji \xF0\x9F\x8C\xB1 and '||char(0)||' nul', '[]', char(0), ",
      "INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt, deletedAt) "
      "VALUES ('t1', '00000000-0000-0000-0000-000000000001', '2024-05-01', 'buy \"milk\"', 0, "
      "'c', 'u', NULL);\n",
      "'call mum', 1, 'c', 'u', 'd');\n\n",
      "INSERT INTO sync_meta (deviceId, lastSyncedAt) VALUES ('device-a', "
      "'2024-05-01T10:00:00+00:00');\n\n",
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  // sync_meta is the last table written and has a row here, so the script ends with that row and
  // the blank line closing the group.
  EXPECT_TRUE(text.ends_with(");\n\n"));
}

TEST(Dump, RealBlobIntegerAndRepairedTextLiterals) {
  // A journal whose sync_meta column has no declared type keeps every storage class as stored.
  TempDir dir;
  const auto path = dir.file("j.sqlite");
  ASSERT_TRUE(init_database(path));
  exec(path,
       "DROP TABLE sync_meta; CREATE TABLE sync_meta (deviceId TEXT PRIMARY KEY, lastSyncedAt);"
       "INSERT INTO sync_meta VALUES ('a', 2.0), ('b', 0.1), ('c', -1.5), ('d', X'00ff'), "
       "('e', X''), ('f', -9223372036854775808), ('g', 9e999), ('h', CAST(X'61ff62' AS TEXT)), "
       "('i', 1e22)");
  const std::string text = dump_text(path);
  // The expected literal for each stored value. A whole real such as 2.0 loses its fraction,
  // infinity is written as 9e999, which overflows back to infinity when read, and the invalid byte
  // FF in text becomes U+FFFD. The literal of case h is split in two because a hex escape in C++
  // would otherwise take the following b as another digit.
  const std::pair<const char*, const char*> cases[] = {
      {"a", "2"},
      {"b", "0.1"},
      {"c", "-1.5"},
      {"d", "X'00ff'"},
      {"e", "X''"},
      {"f", "-9223372036854775808"},
      {"g", "9e999"},
      {"h",
       "'a\xEF\xBF\xBD"
       "b'"},
      {"i", "10000000000000000000000"},
  };
  // The full line is searched for, with the id and the closing bracket, so "2" cannot match as the
  // start of a longer number.
  for (const auto& [id, literal] : cases) {
    const std::string line =
        std::string("INSERT INTO sync_meta (deviceId, lastSyncedAt) VALUES ('") + id + "', " +
        literal + ");\n";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }

  // Each literal reads back as the value it came from (2.0 comes back as the integer 2). Such a
  // table is no journal's, so the script is run as it stands rather than restored.
  const auto scratch = dir.file("scratch.sqlite");
  exec(scratch, text);
  auto conn = open_connection(scratch);
  // typeof shows the storage class that quote alone might hide. 1e22 was written as plain digits,
  // yet comes back as a real because it does not fit a 64-bit integer.
  auto stmt = conn->prepare(
      "SELECT group_concat(deviceId || '=' || typeof(lastSyncedAt) || ':' || quote(lastSyncedAt), "
      "' ') FROM sync_meta");
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->column_text(0),
            "a=integer:2 b=real:0.1 c=real:-1.5 d=blob:X'00FF' e=blob:X'' "
            "f=integer:-9223372036854775808 g=real:Inf h=text:'a\xEF\xBF\xBD"
            "b' "
            "i=real:1.0e+22");
}

TEST(Dump, IsOneSnapshotWhileAnotherConnectionWrites) {
  // Each committed state keeps the number of todos in sync_meta; a dump read table by table
  // without one snapshot would catch a later count than its todos.
  Journal j;
  exec(j.path, "INSERT INTO sync_meta VALUES ('count', '0')");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    auto conn = open_connection(j.path);
    ASSERT_TRUE(conn->exec("PRAGMA synchronous = OFF"));  // commit as often as possible
    for (int i = 1; !stop; ++i) {
      const std::string n = std::to_string(i);
      // BEGIN IMMEDIATE takes the write lock at the start, so the insert and the update are not
      // split by a lock that has to be upgraded midway.
      ASSERT_TRUE(conn->exec("BEGIN IMMEDIATE; INSERT INTO todos VALUES ('t" + n + "', " + kUser +
                             ", 'd', 'x', 0, 'c', 'u', NULL); UPDATE sync_meta SET lastSyncedAt "
                             "= '" +
                             n + "'; COMMIT"));
    }
  });
  for (int round = 0; round < 40; ++round) {
    const std::string text = dump_text(j.path);
    std::size_t todos = 0;
    for (auto at = text.find("INSERT INTO todos"); at != std::string::npos;
         at = text.find("INSERT INTO todos", at + 1))
      ++todos;
    const auto at = text.find("VALUES ('count', '");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 18 characters long, so at + 18 is the first digit of the count and the
    // next quote ends it. For a count of 37 the quote is at at + 20, which gives a length of 2.
    EXPECT_EQ(std::to_string(todos), text.substr(at + 18, text.find('\'', at + 18) - at - 18));
  }
  // The flag has to be set before the join, or the writer would never leave its loop. The join in
  // turn comes before the journal and its directory are destroyed, while the writer no longer uses
  // them.
  stop = true;
  writer.join();
}

// A journal lacking sync_meta fails the export as a whole; it does not produce a script with that
// table left out.
TEST(Dump, FailsWithoutSyncMeta) {
  Journal j;
  exec(j.path, "DROP TABLE sync_meta");
  auto r = export_database(j.path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Query returned no rows");
}

// The rows of the given tables, without their definitions.
std::string rows_of_tables(const std::string& path, std::initializer_list<const char*> tables) {
  // Leaves definitions out because a restore puts rows under the program's own definitions: the
  // rows must match the backup even where the backed-up table was declared differently.
  auto conn = open_connection(path);
  std::string out;
  for (const char* table : tables) out += std::string("== ") + table + "\n" + rows_of(*conn, table);
  return out;
}

TEST(Restore, RoundTripKeepsEveryRowAndSettingsUnderTheJournalsOwnSchema) {
  Journal j;
  fill(j.path);
  // A definition as an older journal has it: the migrated column at the end of the list.
  exec(j.path,
       "DROP TABLE todos; CREATE TABLE todos (id TEXT PRIMARY KEY, userId TEXT NOT NULL, "
       "date TEXT NOT NULL, title TEXT NOT NULL, completed INTEGER NOT NULL DEFAULT 0, "
       "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL, FOREIGN KEY(userId) REFERENCES "
       "users(id)); ALTER TABLE todos ADD COLUMN deletedAt TEXT;"
       "INSERT INTO todos VALUES ('t1', '00000000-0000-0000-0000-000000000001', '2024-05-01', "
       "'it''s\n'||char(0), 1, 'c', 'u', NULL)");
  // The backup is taken at this point, before the edits further down, so the expected rows and the
  // exported bytes describe the same state.
  auto bytes = export_database(j.path);
  ASSERT_TRUE(bytes);
  // Deduced as an initializer_list of C strings, the parameter type of rows_of_tables, so one list
  // serves both the expected and the actual rendering.
  const auto journal = {"users", "daily_entries", "todos", "sync_meta"};
  const std::string backed_up = rows_of_tables(j.path, journal);
  // Checks the setup itself: ALTER TABLE puts the new column after the last column and before the
  // FOREIGN KEY clause. If the stored text did not look like this, the test would no longer cover
  // a migrated definition.
  ASSERT_NE(stored_sql(j.path, "todos").find("NOT NULL, deletedAt TEXT, FOREIGN"),
            std::string::npos);

  // Change the journal after the backup: edits, deletions, a new row, a newer setting.
  exec(j.path,
       "UPDATE daily_entries SET memory = 'changed'; DELETE FROM todos;"
       "INSERT INTO sync_meta VALUES ('device-b', 'x'); UPDATE settings SET value = 'newer';"
       "INSERT INTO sync_applied_records VALUES ('record', 'tag')");
  // The journal now differs from the backup by edited, deleted and added rows, so an import that
  // merged, or did nothing, would not give back the expected rows.
  auto r = import_database(j.path, *bytes);
  ASSERT_TRUE(r) << r.error().message;

  EXPECT_EQ(rows_of_tables(j.path, journal), backed_up);
  // The sync records applied to the journal that was replaced are forgotten: a pass reads them
  // all again.
  EXPECT_EQ(rows_of_tables(j.path, {"sync_applied_records"}), "== sync_applied_records\n");
  // Settings are not part of a backup. The tables have this program's definitions and indexes at
  // once, as a fresh journal has them.
  EXPECT_NE(tables_of(j.path, {"settings"}).find("text:6E65776572"), std::string::npos);
  // A journal that was never restored is the reference for the schema. The settings check just
  // above looks for the hex of "newer", the value written after the backup; the backup was taken
  // while it was "asked".
  Journal fresh;
  // Includes the SQL text of indexes as well as tables, which fingerprint does not, and sorts by
  // name so the order of creation does not matter.
  const auto schema_of = [](const std::string& path) {
    auto conn = open_connection(path);
    auto stmt = conn->prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    std::string out;
    while (*stmt->step())
      out += stmt->column_text(0) + " " + stmt->column_text(1) + ": " + stmt->column_text(2) + "\n";
    return out;
  };
  EXPECT_EQ(schema_of(j.path), schema_of(fresh.path));
  // Nothing of the restore is left beside the journal.
  for (const auto& entry : std::filesystem::directory_iterator(j.dir.path()))
    EXPECT_TRUE(entry.path().filename().string().starts_with("journaling.sqlite") &&
                entry.path().string().find(".restore") == std::string::npos)
        << entry.path();
}

// Backup bytes from a script, to build damaged and hostile backups.
std::vector<std::uint8_t> packed(const std::string& script) {
  // Takes a std::string so that a script with a NUL byte is compressed in full.
  auto bytes = util::gzip_compress(script);
  EXPECT_TRUE(bytes);
  return *bytes;
}

TEST(Restore, EveryFailureLeavesTheJournalAsItWas) {
  Journal j;
  fill(j.path);
  // The undamaged script is the base for the faults below, so a case built from it fails for its
  // one change.
  const std::string valid = dump_text(j.path);
  const auto good = packed(valid);
  const std::string before = fingerprint(j.path);

  // Flips the lowest bit of one byte in a copy. A gzip stream ends with a four-byte CRC-32 and a
  // four-byte length, so position size - 8 hits the checksum and leaves the compressed data
  // intact.
  auto with_damage = [&](std::size_t at) {
    auto copy = good;
    copy[at] ^= 0x01;
    return copy;
  };
  // The broken statement goes in front of the last sync_meta row, so the tables and nearly all the
  // rows have been accepted by the time it is reached. That is the hardest point from which to
  // leave the journal untouched.
  std::string bad_last = valid;
  bad_last.insert(bad_last.rfind("INSERT INTO sync_meta"), "INSERT INTO sync_meta VALUES (;\n");
  const std::string orphan =
      std::regex_replace(valid, std::regex("INSERT INTO users [^\n]*\n"), "");

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;  // nullptr: only that it fails
  };
  // The script with a NUL needs an explicit length, or the string would stop at the NUL: 29
  // characters before it, the NUL, and 17 after it make 47. The last three cases show that tables
  // are reported missing by name, with users checked ahead of daily_entries.
  const Case cases[] = {
      {"not gzip", bytes_of(valid), "invalid gzip header"},
      {"checksum", with_damage(good.size() - 8),
       "corrupt gzip stream does not have a matching checksum"},
      {"not UTF-8",
       packed("CREATE TABLE users (id TEXT);\nINSERT INTO users (id) VALUES ('\xff');"),
       "stream did not contain valid UTF-8"},
      {"syntax error in the last INSERT", packed(bad_last), "near \";\": syntax error"},
      {"row of an unknown user", packed(orphan), "FOREIGN KEY constraint failed"},
      {"NUL byte", packed(std::string("CREATE TABLE users (id TEXT);\0DROP TABLE todos;", 47)),
       "backup script contains a NUL byte"},
      {"empty script", packed(""), "Not a journal backup: the table users is missing"},
      {"comments only", packed("-- nothing\n"), "Not a journal backup: the table users is missing"},
      {"foreign tables", packed("CREATE TABLE users (id TEXT PRIMARY KEY);\n"),
       "Not a journal backup: the table daily_entries is missing"},
  };
  for (const auto& c : cases) {
    auto r = import_database(j.path, c.bytes);
    ASSERT_FALSE(r) << c.name;
    if (c.message) {
      EXPECT_EQ(r.error().message, c.message) << c.name;
    }
    // Checked after each case and not once at the end, so the name in the output points at the
    // input that changed the journal.
    EXPECT_EQ(fingerprint(j.path), before) << c.name;
  }
}

TEST(Restore, HostileScriptIsRefusedAndChangesNothing) {
  Journal j;
  fill(j.path);
  const std::string valid = dump_text(j.path);
  const std::string before = fingerprint(j.path);
  const std::string elsewhere = j.dir.file("elsewhere.sqlite");
  // Half a valid backup, then the hostile statement, then the rest: nothing may survive.
  const auto middle = valid.find("CREATE TABLE todos");
  // Entries carry no closing semicolon; the loop adds it.
  const std::string hostile[] = {
      "ATTACH DATABASE '" + elsewhere + "' AS other",
      "CREATE TRIGGER wipe AFTER INSERT ON users BEGIN DELETE FROM settings; END",
      "CREATE TEMP TRIGGER wipe AFTER INSERT ON users BEGIN SELECT 1; END",
      "COMMIT",
      "END TRANSACTION",
      "ROLLBACK",
      "SAVEPOINT s",
      "PRAGMA writable_schema = ON",
      "PRAGMA foreign_keys = OFF",
      "INSERT INTO sqlite_master VALUES ('table', 'x', 'x', 0, 'CREATE TABLE x (a)')",
      "DROP TABLE settings",
      "DELETE FROM settings",
      "UPDATE settings SET value = 'x'",
      "INSERT INTO settings VALUES ('injected', '1')",
      "CREATE TABLE evil (a)",
      "CREATE TEMP TABLE evil (a)",
      "CREATE VIEW v AS SELECT 1",
      "CREATE INDEX i ON settings(value)",
      "INSERT INTO daily_entries SELECT * FROM daily_entries",
      "INSERT INTO users (id, createdAt) VALUES (hex(randomblob(4)), load_extension('x'))",
      "ALTER TABLE users RENAME TO people",
      "VACUUM INTO '" + elsewhere + "'",
  };
  for (const auto& statement : hostile) {
    // The cut is at the start of a CREATE TABLE, so both halves are whole statements. By then
    // users and daily_entries have been created and filled, which means the refusal comes with
    // work already done.
    const std::string script = valid.substr(0, middle) + statement + ";\n" + valid.substr(middle);
    auto r = import_database(j.path, packed(script));
    ASSERT_FALSE(r) << statement;
    EXPECT_EQ(fingerprint(j.path), before) << statement;
  }
  // Dropping tables is all a script may not do, even alone.
  auto r = import_database(j.path, packed("DROP TABLE IF EXISTS daily_entries;"));
  EXPECT_FALSE(r);
  EXPECT_EQ(fingerprint(j.path), before);
  // The fingerprint looks inside the journal alone, so a file written by ATTACH or VACUUM INTO has
  // to be looked for separately.
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

// The journal's own table definitions as a fresh journal stores them, to build other backups from.
struct Definitions {
  // Reading the definitions from a new journal keeps these tests in step with the schema. The
  // strings are copies, so they outlive the temporary journal, which is gone when the constructor
  // ends.
  std::string users, daily_entries, todos, sync_meta;

  Definitions() {
    Journal fresh;
    users = stored_sql(fresh.path, "users");
    daily_entries = stored_sql(fresh.path, "daily_entries");
    todos = stored_sql(fresh.path, "todos");
    sync_meta = stored_sql(fresh.path, "sync_meta");
  }
};

// `text` with `from` replaced by `to`; `from` must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first occurrence alone. The check matters because a pattern that no longer matches
  // the schema would leave a valid script, and a test would then run without the difference it is
  // meant to try.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Values by position: id, email, name, createdAt.
const std::string kLocalUserRow =
    "INSERT INTO users VALUES ('00000000-0000-0000-0000-000000000001', NULL, NULL, 'c');\n";

// A backup of the given definitions, with the local user and no other rows.
std::string script_of(const std::string& users, const std::string& daily_entries,
                      const std::string& todos, const std::string& sync_meta,
                      const std::string& rows = kLocalUserRow) {
  // The rows come after all four definitions, so they can refer to any of the tables. Passing an
  // empty string for them gives a backup without a user.
  return users + ";\n" + daily_entries + ";\n" + todos + ";\n" + sync_meta + ";\n" + rows;
}

// Each case changes one definition and keeps the others as the journal has them, so the message
// must name that table and the place where it departs.
TEST(Restore, DefinitionsTheJournalDoesNotHaveAreRefused) {
  // Restored, each of these left a journal that failed every command or every new todo, or the
  // next start.
  Journal j;
  fill(j.path);
  const std::string before = fingerprint(j.path);
  const Definitions d;
  struct Case {
    const char* name;
    std::string script;
    std::string message;
  };
  const std::string users_of_another_program = "CREATE TABLE users (uid TEXT, handle TEXT)";
  // The message quotes the definition from the first point that differs. With DEFAULT 1 in place
  // of DEFAULT 0 the quote starts at "1,". Where something is absent it starts at what stands
  // there instead, such as ")" for a dropped NOT NULL at the end of sync_meta. Line breaks are
  // shown as single spaces.
  const Case cases[] = {
      {"users of another program",
       script_of(users_of_another_program, d.daily_entries, d.todos, d.sync_meta,
                 "INSERT INTO users VALUES ('u1', 'me');\n"),
       "the table users is not defined as the journal's, from \"uid TEXT, handle TEXT)\""},
      {"CHECK (0) on todos",
       script_of(d.users, d.daily_entries,
                 replaced(d.todos, "REFERENCES users(id)\n)", "REFERENCES users(id),\n CHECK (0))"),
                 d.sync_meta),
       "the table todos is not defined as the journal's, from \", CHECK (0))\""},
      {"unique titles",
       script_of(d.users, d.daily_entries,
                 replaced(d.todos, "title TEXT NOT NULL", "title TEXT NOT NULL UNIQUE"),
                 d.sync_meta),
       "the table todos is not defined as the journal's, from \"UNIQUE,"},
      {"another default",
       script_of(d.users, d.daily_entries, replaced(d.todos, "DEFAULT 0", "DEFAULT 1"),
                 d.sync_meta),
       "the table todos is not defined as the journal's, from \"1,"},
      {"another type",
       script_of(d.users, d.daily_entries, replaced(d.todos, "completed INTEGER", "completed TEXT"),
                 d.sync_meta),
       "the table todos is not defined as the journal's, from \"TEXT NOT NULL DEFAULT 0,"},
      {"a collation",
       script_of(
           d.users,
           replaced(d.daily_entries, "date TEXT NOT NULL", "date TEXT NOT NULL COLLATE NOCASE"),
           d.todos, d.sync_meta),
       "the table daily_entries is not defined as the journal's, from \"COLLATE NOCASE,"},
      {"a strict table", script_of(d.users, d.daily_entries, d.todos + " STRICT", d.sync_meta),
       "the table todos is not defined as the journal's, from \"STRICT\""},
      {"an extra column",
       script_of(d.users, replaced(d.daily_entries, "journal TEXT,", "journal TEXT, mood TEXT,"),
                 d.todos, d.sync_meta),
       "the table daily_entries is not defined as the journal's, from \"mood TEXT,"},
      {"no foreign key",
       script_of(d.users,
                 replaced(d.daily_entries, ",\n    FOREIGN KEY(userId) REFERENCES users(id)", ""),
                 d.todos, d.sync_meta),
       "the table daily_entries is not defined as the journal's, from \")\""},
      {"sync_meta without its constraint",
       script_of(d.users, d.daily_entries, d.todos,
                 replaced(d.sync_meta, "lastSyncedAt TEXT NOT NULL", "lastSyncedAt TEXT")),
       "the table sync_meta is not defined as the journal's, from \")\""},
  };
  for (const auto& c : cases) {
    auto r = import_database(j.path, packed(c.script));
    ASSERT_FALSE(r) << c.name;
    // Just the start is compared: several expected messages stop after the first differing words,
    // while the quote goes on with the rest of the definition.
    EXPECT_TRUE(r.error().message.starts_with("Not a journal backup: " + c.message))
        << c.name << ": " << r.error().message;
    EXPECT_EQ(fingerprint(j.path), before) << c.name;
  }
}

TEST(Restore, OlderAndLooserBackupsBecomeJournalsThatWork) {
  // Each restore must leave a journal whose saves work at once and that starts again.
  const Definitions d;
  // Takes out the whole line of the column, comma included, so that what remains is still a valid
  // definition with the FOREIGN KEY clause after it.
  const std::string no_mark_entries = replaced(d.daily_entries, "    deletedAt TEXT,\n", "");
  const std::string no_mark_todos = replaced(d.todos, "    deletedAt TEXT,\n", "");
  // These rows have one value fewer than those in fill, matching the tables without deletedAt;
  // given by position, they would not fit the current definitions.
  const std::string old_rows =
      kLocalUserRow +
      "INSERT INTO daily_entries VALUES ('e1', '00000000-0000-0000-0000-000000000001', "
      "'2024-05-01', NULL, 'older memory', NULL, NULL, 'c', 'u');\n"
      "INSERT INTO todos VALUES ('t1', '00000000-0000-0000-0000-000000000001', '2024-05-01', "
      "'older todo', 0, 'c', 'u');\n";
  struct Case {
    const char* name;
    std::string script;
    const char* old_memory;  // the restored entry of 2024-05-01, when there is one
  };
  // Accepted differences: a missing deletedAt, no local user, foreign users, no sync_meta, another
  // spelling of the same columns, and an extra index. old_memory is set for the one case whose
  // script brings a local entry for that date.
  const Case cases[] = {
      {"before the deletion mark",
       script_of(d.users, no_mark_entries, no_mark_todos, d.sync_meta, old_rows), "older memory"},
      {"without the local user", script_of(d.users, d.daily_entries, d.todos, d.sync_meta, ""),
       nullptr},
      {"only another user's rows",
       script_of(d.users, d.daily_entries, d.todos, d.sync_meta,
                 "INSERT INTO users VALUES ('other', NULL, NULL, 'c');\n"
                 "INSERT INTO daily_entries VALUES ('e9', 'other', '2024-05-01', NULL, 'theirs', "
                 "NULL, NULL, 'c', 'u', NULL);\n"),
       nullptr},
      {"without sync_meta",
       d.users + ";\n" + d.daily_entries + ";\n" + d.todos + ";\n" + kLocalUserRow, nullptr},
      {"other layout, case and quoting",
       script_of("create table users(\"id\" text primary key, [email] text unique, `name` text, "
                 "createdAt text not null)",
                 d.daily_entries, d.todos, d.sync_meta),
       nullptr},
      // The backup's own indexes stay in the backup: two todos of one title are still allowed.
      {"a unique index of its own",
       script_of(d.users, d.daily_entries, d.todos, d.sync_meta,
                 kLocalUserRow + "CREATE UNIQUE INDEX one_title ON todos(title);\n"),
       nullptr},
  };
  // A new journal per case, because these imports succeed and would otherwise carry over into the
  // next one.
  for (const auto& c : cases) {
    Journal j;
    fill(j.path);
    auto r = import_database(j.path, packed(c.script));
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;

    // Read through the ordinary entry function and not raw SQL, to show that the restored tables
    // serve the program's own queries.
    auto restored = get_entry_by_date(j.path, "2024-05-01");
    ASSERT_TRUE(restored) << c.name << ": " << restored.error().message;
    if (c.old_memory) {
      ASSERT_TRUE(restored->entry) << c.name;
      EXPECT_EQ(restored->entry->memory, c.old_memory) << c.name;
      // The older script has no such column, so the restored entry must count as not deleted.
      EXPECT_FALSE(restored->entry->deletedAt) << c.name;
      EXPECT_EQ(restored->todos.size(), 1u) << c.name;
    } else {
      // fill put an entry on this very date, so finding none shows that the old rows were replaced
      // and not merged. It also shows that the entry of the other user is not returned as the
      // local one.
      EXPECT_FALSE(restored->entry) << c.name;
    }
    auto saved = upsert_daily_entry(j.path, "2024-06-01", std::nullopt, "new memory", std::nullopt,
                                    std::nullopt);
    EXPECT_TRUE(saved) << c.name << ": " << saved.error().message;
    for (int i = 0; i < 2; ++i) {
      auto todo = create_todo(j.path, "2024-06-01", "same title");
      EXPECT_TRUE(todo) << c.name << ": " << todo.error().message;
    }
    // Running the initialisation again stands for the next start of the program on the restored
    // file.
    EXPECT_TRUE(init_database(j.path)) << c.name;
  }
}

// A gzip member of `total` bytes of `fill`, made without compressing them all: one MiB, deflated
// so that it stands alone, is repeated. A bomb of a few MiB that inflates to gigabytes.
std::vector<std::uint8_t> bomb(char fill, std::uint64_t total) {
  // The fill character decides which limit of the import is met. The loop below appends whole
  // blocks, so total has to be a multiple of 1 MiB for the length in the trailer to match the
  // data.
  const std::string block(1 << 20, fill);
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);  // raw deflate
  // The bound is meant for a stream finished in one call; the flush used here writes a marker of
  // its own, hence the spare bytes.
  std::vector<std::uint8_t> segment(deflateBound(&zs, block.size()) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  zs.avail_in = static_cast<uInt>(block.size());
  zs.next_out = segment.data();
  zs.avail_out = static_cast<uInt>(segment.size());
  // A full flush also resets the compressor's history, so no repeat refers to data before this
  // segment. That is what allows the same bytes to be appended again and again.
  EXPECT_EQ(deflate(&zs, Z_FULL_FLUSH), Z_OK);  // ends byte-aligned, with nothing carried over
  // avail_out is the space left unused, so this trims the buffer to the bytes actually written.
  segment.resize(segment.size() - zs.avail_out);
  deflateEnd(&zs);

  std::vector<std::uint8_t> out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
  // The checksum of one block is enough: crc32_combine derives the checksum of two joined pieces
  // from their checksums and the second length, without reading gigabytes of data.
  const uLong block_crc =
      crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  uLong crc = crc32(0, nullptr, 0);
  // For 2 GiB this runs 2048 times, adding one segment and folding one block checksum each time.
  for (std::uint64_t done = 0; done < total; done += block.size()) {
    out.insert(out.end(), segment.begin(), segment.end());
    crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(block.size()));
  }
  out.insert(out.end(), {0x03, 0x00});  // an empty final block
  // The gzip trailer: the checksum, then the inflated length, each as four bytes with the lowest
  // first. For 2 GiB the length bytes are 00 00 00 80. A length of 4 GiB or more would keep its
  // low 32 bits.
  for (const std::uint64_t word : {std::uint64_t{crc}, total})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  return out;
}

// This is the highest resident size since the process started, so it never falls, and it is in KiB
// on Linux. Differences between two readings show new peaks, not current use.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Restore, BombsAreRefusedWithinBoundedMemory) {
  Journal j;
  fill(j.path);
  const std::string before = fingerprint(j.path);
  // Twice the 1024 MiB limit on the inflated size, so no case can end by simply running out of
  // input.
  const std::uint64_t two_gib = 2ull << 30;
  // The bomb itself is sound: its first MiB inflates as the rest will.
  {
    // If the bombs were malformed, the imports below could fail for that reason and prove nothing
    // about limits. A 4 MiB one is therefore read to its end first.
    const auto small = bomb(';', 4 << 20);
    util::GzipReader reader(small);
    std::uint64_t total = 0;
    // Stops at an empty piece, the end of the data, or at an error.
    for (auto piece = reader.next(); piece && !piece->empty(); piece = reader.next())
      total += piece->size();
    EXPECT_EQ(total, 4u << 20);
  }
  struct Case {
    const char* name;
    char fill;
    const char* message;
  };
  // Each fill meets a different guard. Zeros are refused as NUL bytes. Spaces never reach a
  // semicolon, so they grow into one statement past 64 MiB. Semicolons keep the statements tiny,
  // which leaves the limit on the total to stop them.
  const Case cases[] = {
      {"zeros", '\0', "backup script contains a NUL byte"},
      {"one endless statement", ' ',
       "a statement of the backup is longer than 64 MiB, far beyond any journal; it is refused"},
      {"endless empty statements", ';',
       "the backup inflates to more than 1024 MiB, far beyond any journal; it is refused"},
  };
  // Read before the first bomb, so earlier peaks are not charged to the imports. The allowance
  // checked at the end is 512 * 1024 KiB, or 512 MiB, a quarter of what one bomb would inflate to.
  const long start = peak_rss_kib();
  for (const auto& c : cases) {
    const auto bytes = bomb(c.fill, two_gib);
    // Confirms that the input itself is small, so a rise in memory would come from inflating it.
    EXPECT_LT(bytes.size(), 4u << 20) << c.name;
    auto r = import_database(j.path, bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
    EXPECT_EQ(fingerprint(j.path), before) << c.name;
  }
  // Memory grows by a statement's bound at most, never by what the bombs inflate to.
  EXPECT_LT(peak_rss_kib() - start, 512 * 1024);
}

TEST(SealedBackup, RoundTripAndEveryOpeningFault) {
  Journal j;
  fill(j.path);
  // Taken with the definitions, since this journal keeps the schema of a fresh one and a restore
  // must give back both.
  const std::string before = tables_of(j.path, {"users", "daily_entries", "todos", "sync_meta"});
  auto plain = export_database(j.path);
  auto sealed = export_database_encrypted(j.path, "correct horse");
  ASSERT_TRUE(plain && sealed);
  // The 40 bytes are the 24 at the front, which change with each export, and 16 more for
  // authentication.
  EXPECT_EQ(sealed->payload.size(), plain->size() + 40);
  // 44 base64 characters with a single "=" decode to 32 bytes: eleven groups of three make 33,
  // less one for the padding.
  EXPECT_EQ(sealed->salt.size(), 44u);
  EXPECT_TRUE(sealed->salt.ends_with("=") && !sealed->salt.ends_with("=="));
  // The same journal and passphrase must still give a new salt and a new 24-byte start, which the
  // next two checks compare.
  auto again = export_database_encrypted(j.path, "correct horse");
  ASSERT_TRUE(again);
  EXPECT_NE(again->salt, sealed->salt);
  EXPECT_NE(std::vector(again->payload.begin(), again->payload.begin() + 24),
            std::vector(sealed->payload.begin(), sealed->payload.begin() + 24));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    std::string passphrase;
    std::string salt;
    std::string message;
  };
  // Byte 30 lies past the first 24, so the change falls in the encrypted part.
  auto tampered = sealed->payload;
  tampered[30] ^= 0x80;
  // "-" belongs to the URL-safe base64 alphabet and not to the standard one, so the salt must be
  // refused at offset 0 and not quietly accepted.
  std::string url_safe = sealed->salt;
  url_safe[0] = '-';
  // The two cases with a bad salt have an empty payload and still report the salt, which shows
  // that the salt is checked first. The short payloads test the boundary: 23 bytes cannot hold the
  // leading part, while 24 and 39 can but fail authentication.
  const Case cases[] = {
      {"trailing space", sealed->payload, "correct horse ", sealed->salt,
       "Decryption failed: authentication failed"},
      {"other salt", sealed->payload, "correct horse", again->salt,
       "Decryption failed: authentication failed"},
      {"tampered", tampered, "correct horse", sealed->salt,
       "Decryption failed: authentication failed"},
      {"salt with a line break",
       {},
       "correct horse",
       sealed->salt + "\n",
       "Invalid salt: Invalid symbol 10, offset 44."},
      {"URL-safe salt",
       {},
       "correct horse",
       url_safe,
       "Invalid salt: Invalid symbol 45, offset 0."},
      {"23 bytes", std::vector<std::uint8_t>(sealed->payload.begin(), sealed->payload.begin() + 23),
       "correct horse", sealed->salt, "Invalid encrypted data: too short"},
      {"24 bytes", std::vector<std::uint8_t>(sealed->payload.begin(), sealed->payload.begin() + 24),
       "correct horse", sealed->salt, "Decryption failed: authentication failed"},
      {"39 bytes", std::vector<std::uint8_t>(sealed->payload.begin(), sealed->payload.begin() + 39),
       "correct horse", sealed->salt, "Decryption failed: authentication failed"},
  };
  // Makes the journal differ from the backup. Without this, an import that did nothing would pass
  // both the failure cases and the final restore.
  exec(j.path, "DELETE FROM todos");
  const std::string changed = fingerprint(j.path);
  for (const auto& c : cases) {
    auto r = import_database_encrypted(j.path, c.payload, c.passphrase, c.salt);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
    EXPECT_EQ(fingerprint(j.path), changed) << c.name;
  }

  // Runs after all the failures, on the same journal, so it also shows that they did not leave it
  // unable to take a good backup.
  auto r = import_database_encrypted(j.path, sealed->payload, "correct horse", sealed->salt);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(tables_of(j.path, {"users", "daily_entries", "todos", "sync_meta"}), before);
}

TEST(SealedBackup, AnyCanonicalSaltLengthAndRestoreFailuresAreNamed) {
  Journal j;
  // Exports use a 32-byte salt; this one has 16, so its base64 form ends in "==". The payload is
  // sealed by hand with the derived key, as an import with this salt has to derive it again.
  const std::vector<std::uint8_t> salt16(16, 0xAB);
  auto key = util::derive_key("pw", salt16);
  ASSERT_TRUE(key);
  auto plain = export_database(j.path);
  auto payload = util::seal(key->bytes(), *plain);
  ASSERT_TRUE(payload);
  auto r = import_database_encrypted(j.path, *payload, "pw", util::base64_encode(salt16));
  EXPECT_TRUE(r) << r.error().message;

  // Sealed with the right key, so decryption succeeds and the error comes from the restore step.
  // The message must then carry the import prefix before the gzip error.
  auto not_gzip = util::seal(key->bytes(), bytes_of("CREATE TABLE users (id TEXT);"));
  r = import_database_encrypted(j.path, *not_gzip, "pw", util::base64_encode(salt16));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Database import failed: invalid gzip header");

  // The parent directory does not exist, so the database cannot be opened, and the error gets the
  // prefix of the export.
  auto missing = export_database_encrypted(j.dir.file("missing/none.sqlite"), "pw");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Database export failed: unable to open database file");
}

TEST(EncryptedBackupFile, MetadataLineThenPayload) {
  // The payload begins with a line feed and holds another, so a split at any line feed but the
  // first would lose or misplace bytes.
  SealedBackup sealed{{0x0A, 1, 0x0A, 2}, "c2FsdA=="};
  const auto file = encrypted_backup_file(sealed, "2024-05-01T10:00:00.250+00:00");
  const std::string text(file.begin(), file.end());
  // The metadata is one line of JSON with its keys in alphabetical order. One line feed ends it,
  // and the second one in the expected text is already the payload's first byte.
  EXPECT_EQ(text,
            std::string("{\"salt\":\"c2FsdA==\",\"timestamp\":\"2024-05-01T10:00:00.250+00:00\","
                        "\"version\":1}\n\n\x01\n\x02"));
  auto parts = split_encrypted_backup(file);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->salt, "c2FsdA==");
  EXPECT_EQ(std::vector(parts->payload.begin(), parts->payload.end()), sealed.payload);

  struct Case {
    const char* file;
    std::optional<BackupFileFault> fault;
  };
  // An empty fault means the split must succeed: spaces around the JSON, another version number
  // and an empty payload are accepted. Without a line feed there is no metadata, text that is not
  // exactly one JSON value is invalid, and valid JSON without a string under "salt" counts as
  // having no salt, arrays and plain strings included.
  const Case cases[] = {
      {" {\"salt\":\"AA==\",\"version\":2} \nxx", std::nullopt},
      {"{\"salt\":\"AA==\"}\n", std::nullopt},
      {"no line feed at all", BackupFileFault::NoMetadata},
      {"", BackupFileFault::NoMetadata},
      {"\x1f\x8b\x08\n", BackupFileFault::InvalidMetadata},
      {"{\"salt\":\"AA==\"} x\n", BackupFileFault::InvalidMetadata},
      {"{\"version\":1}\n", BackupFileFault::NoSalt},
      {"{\"salt\":5}\n", BackupFileFault::NoSalt},
      {"[\"salt\"]\n", BackupFileFault::NoSalt},
      {"\"salt\"\n", BackupFileFault::NoSalt},
  };
  for (const auto& c : cases) {
    auto r = split_encrypted_backup(bytes_of(c.file));
    if (!c.fault) {
      EXPECT_TRUE(r) << c.file;
      continue;
    }
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error().fault, *c.fault) << c.file;
    // The parser's own explanation is expected for this fault; for the others the kind alone is
    // checked.
    if (*c.fault == BackupFileFault::InvalidMetadata) {
      EXPECT_NE(r.error().detail.find("parse error"), std::string::npos) << r.error().detail;
    }
  }
}

}  // namespace
}  // namespace journaling_app::db
