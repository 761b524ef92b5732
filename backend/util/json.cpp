#include "util/json.h"

namespace journaling_app::util {

namespace {
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
}

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, kReplace);
}

std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, kReplace);
}

std::string dump_pretty(const nlohmann::json& value) {
  return value.dump(2, ' ', false, kReplace);
}

Result<nlohmann::json> parse(std::string_view text) {
  // The callback-free, non-throwing parse gives only "discarded"; re-run through sax to get the
  // reader's message for the error text.
  nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
  if (!out.is_discarded()) return out;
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
