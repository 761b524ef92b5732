#include "util/json.h"

#include <optional>
#include <utility>

namespace journaling_app::util {

namespace {

constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// The UTF-16 code unit of the "\uXXXX" escape at `i`, when there is one.
std::optional<unsigned> escape_at(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = text[k];
    unit <<= 4;
    if (c >= '0' && c <= '9')
      unit |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      unit |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      unit |= static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// JavaScript strings may hold half of a surrogate pair, which JSON.stringify writes as a lone
// "\uD83D"; the reader refuses such text whole. Each lone surrogate escape becomes U+FFFD, as
// invalid UTF-8 does when we write JSON. Escapes have the same length, so only they change.
std::string with_lone_surrogates_replaced(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\\') continue;
    const auto unit = escape_at(out, i);
    if (!unit) {
      ++i;  // the escaped character, which may itself be a backslash
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = escape_at(out, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 11;  // a whole pair
        continue;
      }
    } else if (!is_low_surrogate(*unit)) {
      i += 5;
      continue;
    }
    out.replace(i + 2, 4, "fffd");
    i += 5;
  }
  return out;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// The end of the string whose opening quote is at `i` (just past its closing quote), and whether
// it holds an escape; npos when it never closes.
std::pair<std::size_t, bool> string_end(std::string_view text, std::size_t i) {
  bool escaped = false;
  for (++i; i < text.size(); ++i) {
    if (text[i] == '"') return {i + 1, escaped};
    if (text[i] == '\\') {
      escaped = true;
      ++i;
    }
  }
  return {std::string_view::npos, escaped};
}

// The end of the value other than a string that starts at `i`: where a comma or the end of the
// enclosing object or array follows it at its own depth.
std::size_t value_end(std::string_view text, std::size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i).first;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) return i;
      --depth;
    }
    if (c == ',' && depth == 0) return i;
    ++i;
  }
  return std::string_view::npos;
}

// Where the plain string value of the top-level member `key` lies in an object text, quotes left
// out; none when the text is no object, the key comes twice or is spelt with an escape, or the
// value is not such a string. The reader checks the rest of the text.
std::optional<std::pair<std::size_t, std::size_t>> plain_member(std::string_view text,
                                                                std::string_view key) {
  std::size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  std::optional<std::pair<std::size_t, std::size_t>> found;
  bool seen = false;
  i = skip_space(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    const auto [key_end, key_escaped] = string_end(text, i);
    if (key_end == std::string_view::npos || key_escaped) return std::nullopt;
    const bool wanted = text.substr(i + 1, key_end - i - 2) == key;
    if (wanted && seen) return std::nullopt;
    seen = seen || wanted;
    i = skip_space(text, key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skip_space(text, i + 1);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '"') {
      const auto [end, escaped] = string_end(text, i);
      if (end == std::string_view::npos) return std::nullopt;
      if (wanted && !escaped) found = std::pair(i + 1, end - 1);
      i = end;
    } else {
      i = value_end(text, i);
    }
    i = skip_space(text, i);
    if (i >= text.size() || text[i] != ',') break;
    i = skip_space(text, i + 1);
  }
  if (!found) return std::nullopt;
  const auto [begin, end] = *found;
  for (std::size_t k = begin; k < end; ++k)
    if (text[k] < 0x20 || text[k] > 0x7E) return std::nullopt;
  return found;
}

}  // namespace

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, kReplace);
}

std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, kReplace);
}

std::string dump_pretty(const nlohmann::json& value) {
  return value.dump(2, ' ', false, kReplace);
}

std::string take_string(nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return std::exchange(it->get_ref<std::string&>(), std::string());
}

Result<nlohmann::json> parse(std::string_view text) {
  // The callback-free, non-throwing parse gives only "discarded"; re-run through sax to get the
  // reader's message for the error text.
  nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
  if (!out.is_discarded()) return out;
  if (const std::string repaired = with_lone_surrogates_replaced(text); repaired != text)
    return parse(repaired);
  struct ErrorSax : nlohmann::json_sax<nlohmann::json> {
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
      message = ex.what();
      return false;
    }
  } sax;
  nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  return fail(sax.message.empty() ? "invalid JSON" : sax.message);
}

Result<TakenString> parse_taking_string(std::string_view text, std::string_view key) {
  if (const auto member = plain_member(text, key)) {
    const auto [begin, end] = *member;
    std::string rest;
    rest.reserve(text.size() - (end - begin));
    rest.append(text.substr(0, begin)).append(text.substr(end));
    // The value cut out holds no quote, backslash or control character, so the rest reads as the
    // whole text would, the member's value aside.
    if (auto value = parse(rest))
      return TakenString{std::move(*value), text.substr(begin, end - begin), nullptr};
  }
  auto value = parse(text);
  if (!value) return std::unexpected(value.error());
  auto held = std::make_unique<const std::string>(take_string(*value, key));
  const std::string_view taken = *held;
  return TakenString{std::move(*value), taken, std::move(held)};
}

}  // namespace journaling_app::util
