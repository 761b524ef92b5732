/*
 * Reads SQL text at two levels: a resumable scanner that cuts a script into statements, and a
 * tokenizer that reduces one text to comparable tokens. The scanner keeps its state between
 * pieces, so a quote, a comment or a two-character comment mark may be split across them. The
 * tokenizer needs the whole text at once and keeps offsets, which lets the schema comparison point
 * at the place where two definitions part. Neither checks that the SQL is valid.
 */
#include "db/sql_text.h"

#include <algorithm>

namespace journaling_app::db {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters SQLite takes into a name or key word; bytes of UTF-8 sequences included.
bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

char closing_quote_of(char c) {
  switch (c) {
    case '\'':
    case '"':
    case '`':
      return c;
    case '[':
      return ']';
    default:
      return 0;
  }
}

// Folds ASCII letters only, as SQLite does when it compares names; UTF-8 bytes stay as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::vector<std::string_view> StatementSplitter::feed(std::string_view piece) {
  // Drops the statements handed out by the last call, which ends the life of their views, and
  // moves both positions back by the same amount. With "a;b" fully read, start_ is 2 and scanned_
  // 3; "b" remains with scanned_ at 1.
  buffer_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  // The whole piece is appended before any view is taken, because growing the buffer later could
  // move the text under them.
  buffer_ += piece;

  std::vector<std::string_view> done;
  while (scanned_ < buffer_.size()) {
    const char c = buffer_[scanned_];
    switch (state_) {
      case State::Dash:
      case State::Slash:
        if (c == (state_ == State::Dash ? '-' : '*')) {
          state_ = state_ == State::Dash ? State::LineComment : State::BlockComment;
          ++scanned_;
        } else {
          has_code_ = true;  // a lone '-' or '/' is code; `c` is read again as code
          state_ = State::Code;
        }
        continue;
      case State::LineComment:
        if (c == '\n') state_ = State::Code;
        break;
      case State::BlockComment:
        if (c == '*') state_ = State::BlockStar;
        break;
      case State::BlockStar:
        if (c == '/')
          state_ = State::Code;
        else if (c != '*')
          state_ = State::BlockComment;
        break;
      case State::Quoted:
        // A doubled quote closes the literal and opens it again at once.
        if (c == closing_quote_) state_ = State::Code;
        break;
      case State::Code:
        if (c == ';') {
          if (has_code_)
            done.push_back(std::string_view(buffer_).substr(start_, scanned_ + 1 - start_));
          // The start moves even when nothing is returned, so an empty statement and the comments
          // before it are dropped.
          start_ = scanned_ + 1;
          has_code_ = false;
        } else if (c == '-') {
          state_ = State::Dash;
        } else if (c == '/') {
          state_ = State::Slash;
        } else if (const char closing = closing_quote_of(c)) {
          closing_quote_ = closing;
          state_ = State::Quoted;
          has_code_ = true;
        } else if (!is_space(c)) {
          has_code_ = true;
        }
        break;
    }
    ++scanned_;
  }
  return done;
}

std::string_view StatementSplitter::finish() {
  // A '-' or '/' at the very end is still waiting for its second character and hasn't set
  // has_code_ yet, but with nothing following it is code.
  const bool code = has_code_ || state_ == State::Dash || state_ == State::Slash;
  return code ? std::string_view(buffer_).substr(start_) : std::string_view();
}

std::vector<SqlToken> sql_tokens(std::string_view sql) {
  std::vector<SqlToken> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t start = i;
    const char c = sql[i];
    if (is_space(c)) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) i = sql.size();
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i + 2);
      i = i == std::string_view::npos ? sql.size() : i + 2;
    } else if (const char closing = closing_quote_of(c)) {
      // A doubled quote stands for itself inside the quotes.
      std::string inside;
      for (++i; i < sql.size(); ++i) {
        if (sql[i] == closing) {
          // Brackets have no doubled form, so the first ']' ends the name, while "a""b" in double
          // quotes yields a"b.
          if (closing == ']' || i + 1 >= sql.size() || sql[i + 1] != closing) break;
          ++i;
        }
        inside += sql[i];
      }
      // Steps past the closing quote; for a quote left open, i already equals the size and must
      // not go beyond it.
      i = std::min(i + 1, sql.size());
      // A string literal keeps its quotes and case, so 'A' differs from both 'a' and the name a,
      // while "Users", [users] and USERS all become users.
      tokens.push_back(
          {c == '\'' ? std::string(sql.substr(start, i - start)) : lower(inside), start});
    } else if (is_word(c)) {
      while (i < sql.size() && is_word(sql[i])) ++i;
      tokens.push_back({lower(sql.substr(start, i - start)), start});
    } else {
      tokens.push_back({std::string(1, c), start});
      ++i;
    }
  }
  return tokens;
}

}  // namespace journaling_app::db
