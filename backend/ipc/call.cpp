/*
 * Checks a command's JSON arguments against the kinds its row names, then hands them to the body
 * by key. The check functions run first, so the typed accessors need no error path: a value that
 * is absent, null or of another kind simply reads as empty, false or nullopt. Raw JSON values are
 * reached through find, while read looks up values that a module's reader has already converted.
 */
#include "ipc/call.h"

namespace journaling_app::ipc {

namespace {

// Accessors that return references fall back to these three, whose static lifetime keeps such a
// reference from dangling.
const util::Json kNull = nullptr;
const std::any kNoValue;
const platform::Platform kNoPlatform;

std::string type_name(const util::Json& value) {
  if (value.is_string()) return "string " + util::dump(value);
  if (value.is_boolean())
    return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  if (value.is_number()) return "number " + util::dump(value);
  return value.type_name();
}

// The unsigned test comes first because an unsigned value also counts as an integer, and a huge
// one read as signed could turn negative. 255 passes; 256, -1 and 3.0 do not.
bool is_byte(const util::Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 255;
  if (v.is_number_integer()) return v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255;
  return false;
}

Result<void> expected(const util::Json& value, std::string_view what) {
  return fail("invalid type: " + type_name(value) + ", expected " + std::string(what));
}

}  // namespace

namespace args {

Result<void> check_text(const util::Json& value) {
  if (!value.is_string()) return expected(value, "a string");
  return ok();
}

Result<void> check_boolean(const util::Json& value) {
  if (!value.is_boolean()) return expected(value, "a boolean");
  return ok();
}

Result<void> check_text_list(const util::Json& value) {
  if (!value.is_array()) return expected(value, "a sequence of strings");
  for (const auto& item : value)
    if (!item.is_string()) return expected(item, "a string");
  return ok();
}

Result<void> check_bytes(const util::Json& value) {
  if (value.is_binary()) return ok();  // sent as bytes beside the message's text
  if (!value.is_array()) return expected(value, "a sequence of bytes");
  for (const auto& item : value)
    if (!is_byte(item)) return fail("invalid value: " + type_name(item) + ", expected u8");
  return ok();
}

Result<void> check_any(const util::Json&) {
  return ok();
}

}  // namespace args

// A null counts as absent here, which is also how a value emptied by take_value disappears.
util::Json* Call::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string Call::text(std::string_view key) const {
  return optional_text(key).value_or("");
}

std::optional<std::string> Call::optional_text(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

bool Call::boolean(std::string_view key) const {
  return optional_boolean(key).value_or(false);
}

std::optional<bool> Call::optional_boolean(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::vector<std::string> Call::texts(std::string_view key) const {
  return optional_texts(key).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> Call::optional_texts(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::span<const std::uint8_t> Call::bytes(std::string_view key) const {
  const auto* v = find(key);
  // Only binary is read: the dispatcher's hold_bytes has already converted a JSON array, and the
  // span points into the arguments without a copy.
  if (v == nullptr || !v->is_binary()) return {};
  return v->get_binary();
}

const util::Json& Call::value(std::string_view key) const {
  const auto* v = find(key);
  return v != nullptr ? *v : kNull;
}

util::Json Call::take_value(std::string_view key) const {
  util::Json* v = find(key);
  // Leaves null behind, so a second take of the same key yields null.
  return v != nullptr ? std::exchange(*v, nullptr) : util::Json();
}

const std::any& Call::read(std::string_view key) const {
  for (const auto& [name, value] : read_)
    if (name == key) return value;
  // An empty any makes Call::arg throw std::bad_any_cast and optional_arg return null.
  return kNoValue;
}

const platform::Platform& Call::platform() const {
  return platform_ != nullptr ? *platform_ : kNoPlatform;
}

}  // namespace journaling_app::ipc
