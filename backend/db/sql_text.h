#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace journaling_app::db {

// Splits an SQL script into statements as it arrives, piece by piece, so that a script never has
// to be held whole. A statement ends at a ';' outside string literals, quoted names and comments.
class StatementSplitter {
 public:
  // Adds the next piece of the script and returns the statements it completed, each through its
  // ';' with the white space and comments before it; statements of nothing but these are left out.
  // The views stay valid until the next call.
  std::vector<std::string_view> feed(std::string_view piece);

  // Once the script has ended: the text after its last ';', or nothing when that is blank.
  std::string_view finish();

  // Bytes held for the statement not complete yet.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  enum class State { Code, Dash, Slash, LineComment, BlockComment, BlockStar, Quoted };

  std::string buffer_;
  std::size_t start_ = 0;    // where the pending statement starts
  std::size_t scanned_ = 0;  // how far the buffer has been read
  State state_ = State::Code;
  char closing_quote_ = 0;
  bool has_code_ = false;  // the pending statement holds more than white space and comments
};

// One token of SQL text, for comparing definitions: names and key words lower-cased without their
// quotes, string literals as written, anything else one character each. `offset` is where the
// token starts in the text.
struct SqlToken {
  std::string text;
  std::size_t offset;

  bool operator==(const SqlToken& other) const { return text == other.text; }
};

// The tokens of `sql`, white space and comments left out.
std::vector<SqlToken> sql_tokens(std::string_view sql);

}  // namespace journaling_app::db
