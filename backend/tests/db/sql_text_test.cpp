/*
 * Tests a splitter that cuts a SQL script into statements while it arrives in pieces, and a
 * tokenizer that reduces SQL to tokens fit for comparison. `split` collects what each feed
 * completes and then calls finish, which hands over a last statement that has no semicolon. The
 * same script must give the same statements however it is cut.
 */
#include "db/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace journaling_app::db {
namespace {

// The statements of `script` fed in pieces of `size` bytes, then what is left at its end.
std::vector<std::string> split(std::string_view script, std::size_t size) {
  StatementSplitter splitter;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < script.size(); at += size)
    for (const auto statement : splitter.feed(script.substr(at, size))) out.emplace_back(statement);
  if (const auto rest = splitter.finish(); !rest.empty()) out.emplace_back(rest);
  return out;
}

TEST(StatementSplitter, EndsStatementsOnlyAtSemicolonsOfCodeWhereverThePiecesBreak) {
  // White space before a statement stays with it, so "A; B;" gives "A;" and " B;". Comments inside
  // a statement are kept as well.
  struct Case {
    std::string script;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"A; B;", {"A;", " B;"}},
      {"INSERT INTO t VALUES ('a;b', 'it''s; ok');",
       {"INSERT INTO t VALUES ('a;b', 'it''s; ok');"}},
      {"CREATE TABLE \"x;y\" ([a;b] TEXT, `c;d` TEXT);",
       {"CREATE TABLE \"x;y\" ([a;b] TEXT, `c;d` TEXT);"}},
      {"A -- not; here\n; B", {"A -- not; here\n;", " B"}},
      {"A /* not; here */; B /* open; comment", {"A /* not; here */;", " B /* open; comment"}},
      {"SELECT 4-2; SELECT 4/2;", {"SELECT 4-2;", " SELECT 4/2;"}},
      {"SELECT 1 -", {"SELECT 1 -"}},
      // Statements of nothing but white space, comments and ';' are left out.
      {";;\n;  -- note\n; /* x */ ;A;", {"A;"}},
      {"A;\n  -- the end\n", {"A;"}},
      {"A; /* trailing", {"A;"}},
  };
  for (const auto& c : cases)
    for (const std::size_t size : {c.script.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}})
      EXPECT_EQ(split(c.script, size), c.statements) << c.script << " in pieces of " << size;
}

TEST(StatementSplitter, HoldsOnlyTheStatementNotCompleteYet) {
  StatementSplitter splitter;
  EXPECT_EQ(splitter.feed("A; B;").size(), 2u);
  EXPECT_EQ(splitter.pending(), 0u);
  EXPECT_TRUE(splitter.feed("INSERT INTO t VALUES ('long;").empty());
  // The text held back is 28 bytes long and ends in a semicolon, but that one is inside an open
  // string and so completes nothing.
  EXPECT_EQ(splitter.pending(), 28u);
  // The quote closes the string, so the semicolon after the bracket ends the statement. It comes
  // out joined with the part held back earlier.
  const auto done = splitter.feed("');");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], "INSERT INTO t VALUES ('long;');");
  EXPECT_EQ(splitter.pending(), 0u);
}

TEST(SqlTokens, LayoutCaseAndQuotingOfNamesDontCountLiteralsDo) {
  const auto texts = [](std::string_view sql) {
    std::vector<std::string> out;
    for (const auto& token : sql_tokens(sql)) out.push_back(token.text);
    return out;
  };
  // Keywords and names come out in lower case and without their quotes, while a string literal
  // keeps its quotes and its capital A.
  const std::vector<std::string> want = {"create",  "table", "users", "(", "id", "text",
                                         "default", "'A b'", ",",     "x", ")"};
  EXPECT_EQ(texts("CREATE TABLE users (id TEXT DEFAULT 'A b', x)"), want);
  EXPECT_EQ(texts("create table \"Users\"(\n  [ID] text /* c */ default 'A b' -- c\n, `x`)"), want);
  EXPECT_NE(texts("CREATE TABLE users (id TEXT DEFAULT 'a b', x)"), want);
  // A doubled quote in a name is reduced to one, but in a literal it stays doubled, as the literal
  // is kept as written.
  EXPECT_EQ(texts("\"a\"\"b\" 'it''s'"), (std::vector<std::string>{"a\"b", "'it''s'"}));
  const auto tokens = sql_tokens("  CHECK (0)");
  ASSERT_EQ(tokens.size(), 4u);
  // Offsets count bytes from the start of the input, leading spaces included: CHECK begins at 2,
  // the bracket is at 8 and the 0 at 9.
  EXPECT_EQ(tokens[0].offset, 2u);
  EXPECT_EQ(tokens[2].offset, 9u);
}

}  // namespace
}  // namespace journaling_app::db
