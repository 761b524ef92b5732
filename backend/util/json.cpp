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

}  // namespace journaling_app::util
