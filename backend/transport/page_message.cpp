#include "transport/page_message.h"

#include <optional>
#include <utility>
#include <vector>

namespace journaling_app::transport {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A cursor over the message. Every reader answers nullopt on anything it does not expect; the
// caller then leaves the whole text to util::parse, so odd input keeps its usual reading and error.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }

  bool eat(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }

  // One JSON value of any kind, read by util::parse.
  std::optional<util::Json> value() {
    const auto extent = value_extent();
    if (!extent) return std::nullopt;
    auto parsed = util::parse(*extent);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  }

  // An object key.
  std::optional<std::string> key() {
    if (peek() != '"') return std::nullopt;
    auto parsed = value();
    if (!parsed || !parsed->is_string()) return std::nullopt;
    return parsed->get<std::string>();
  }

  // "[" plain integers 0..255 "]", whitespace allowed between them; on anything else nothing is
  // consumed.
  std::optional<std::vector<std::uint8_t>> byte_array() {
    const std::size_t start = at_;
    auto fail = [&] {
      at_ = start;
      return std::nullopt;
    };
    if (!eat('[')) return fail();
    std::vector<std::uint8_t> out;
    // Each byte takes at least two characters ("0,") of what is left.
    out.reserve((text_.size() - at_) / 2);
    const char* p = text_.data() + at_;
    const char* const end = text_.data() + text_.size();
    auto skip = [&] {
      while (p != end && is_space(*p)) ++p;
    };
    skip();
    if (p != end && *p == ']') {
      at_ = static_cast<std::size_t>(p + 1 - text_.data());
      return out;
    }
    while (true) {
      if (p == end || !is_digit(*p)) return fail();
      unsigned value = static_cast<unsigned>(*p++ - '0');
      if (value != 0) {  // JSON allows no leading zero
        for (int more = 0; more < 2 && p != end && is_digit(*p); ++more)
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
      }
      // A fourth digit, a fraction or an exponent is not a byte's plain form.
      if (value > 255 || (p != end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E')))
        return fail();
      out.push_back(static_cast<std::uint8_t>(value));
      skip();
      if (p == end) return fail();
      if (*p == ']') break;
      if (*p++ != ',') return fail();
      skip();
    }
    at_ = static_cast<std::size_t>(p + 1 - text_.data());
    return out;
  }

 private:
  // The text of the value starting here (a string, an array or object with all it holds, or a
  // scalar up to the next delimiter), moved past.
  std::optional<std::string_view> value_extent() {
    const std::size_t start = at_;
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        if (!skip_string()) return std::nullopt;
        if (depth == 0) break;
        continue;
      }
      if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) break;  // the end of the enclosing value
        if (--depth == 0) {
          ++at_;
          break;
        }
      } else if (depth == 0 && (c == ',' || is_space(c))) {
        break;
      }
      ++at_;
    }
    if (depth != 0 || at_ == start) return std::nullopt;
    return text_.substr(start, at_ - start);
  }

  bool skip_string() {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\')
        ++at_;
      else if (c == '"')
        return true;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Reads "{ key: value, ... }" into `out`; `read` reads each value after its key.
template <typename ReadValue>
bool read_object(Reader& r, util::Json& out, ReadValue read) {
  out = util::Json::object();
  if (!r.eat('{')) return false;
  r.skip_space();
  if (r.eat('}')) return true;
  while (true) {
    r.skip_space();
    auto key = r.key();
    if (!key) return false;
    r.skip_space();
    if (!r.eat(':')) return false;
    r.skip_space();
    auto value = read(*key);
    if (!value) return false;
    out[*key] = std::move(*value);
    r.skip_space();
    if (r.eat('}')) return true;
    if (!r.eat(',')) return false;
  }
}

std::optional<util::Json> read_fast(std::string_view text) {
  Reader r(text);
  util::Json message;
  r.skip_space();
  const bool read =
      read_object(r, message, [&](const std::string& key) -> std::optional<util::Json> {
        if (key != "args" || r.peek() != '{') return r.value();
        util::Json args;
        const bool done =
            read_object(r, args, [&](const std::string&) -> std::optional<util::Json> {
              if (r.peek() == '[')
                if (auto bytes = r.byte_array()) return util::Json::binary(std::move(*bytes));
              return r.value();
            });
        if (!done) return std::nullopt;
        return args;
      });
  r.skip_space();
  if (!read || !r.at_end()) return std::nullopt;
  return message;
}

}  // namespace

Result<util::Json> read_message(std::string_view text) {
  if (auto fast = read_fast(text)) return std::move(*fast);
  return util::parse(text);
}

}  // namespace journaling_app::transport
