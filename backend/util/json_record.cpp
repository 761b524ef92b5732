/*
 * Turns parsed JSON into record fields while keeping one fault at most. A reader is built on one
 * JSON value and ends up holding an object, an accepted array or an error. The typed reads then
 * all go through `field`, which finds the value by key or by declared position and settles what
 * null means. Fault texts come from the style's wording functions, so the reading logic is the
 * same for every style. The reader points into the JSON value, the style and the shape's keys, so
 * these must outlive it.
 */
#include "util/json_record.h"

#include <algorithm>
#include <set>
#include <vector>

namespace journaling_app::util {

namespace {

// The path is ignored, so a fault in a nested record names only the record type, even with whole
// paths.
std::string plain_not_a_record(std::string_view record, std::string_view, const Json& found) {
  return "expected " + std::string(record) + " as an object, found " + json_kind(found);
}

std::string plain_wrong_length(std::string_view record, std::size_t found, std::size_t fields) {
  return "expected " + std::string(record) + " as an array of " + std::to_string(fields) +
         " fields, found " + std::to_string(found);
}

std::string plain_missing(std::string_view path) {
  return "missing field \"" + std::string(path) + "\"";
}

std::string plain_mistyped(std::string_view path, std::string_view expected, const Json& found,
                           bool optional) {
  return "field \"" + std::string(path) + "\": expected " + std::string(expected) +
         (optional ? " or null" : "") + ", found " + json_kind(found);
}

}  // namespace

// The entries are matched to the members of `RecordWording` by position, so their order must
// follow the struct.
const RecordWording kPlainWording = {plain_not_a_record, plain_wrong_length, plain_missing,
                                     plain_mistyped};

std::string json_kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    // Signed, unsigned and floating-point numbers are distinct types in the library and share this
    // branch.
    default:
      return "a number";
  }
}

Result<Json> parse_record_text(std::string_view text, RepeatedKeys keys) {
  if (keys == RepeatedKeys::LastKept) return parse(text);
  // One key set per object still open, innermost last, so {"a":{"a":1}} is no repeat while
  // {"a":1,"a":2} is one.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  const auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get_ref<const std::string&>()).second && !repeated)
          repeated = parsed.get_ref<const std::string&>();
        break;
      default:
        break;
    }
    // Keeps every value and lets parsing go on after a repeat, so a syntax error further on is
    // reported ahead of the repeated key.
    return true;
  };
  Json value = Json::parse(text, watch, false);
  // The parser's own message for malformed text.
  if (value.is_discarded()) return parse(text);
  if (repeated) return journaling_app::fail("duplicate key \"" + *repeated + "\"");
  return value;
}

RecordReader::RecordReader(const Json& value, const RecordShape& shape, const RecordStyle& style,
                           std::string path)
    : shape_(shape), style_(style), path_(std::move(path)) {
  if (value.is_object()) {
    object_ = &value;
  } else if (value.is_array() && style_.array_form != ArrayForm::Refused) {
    const std::size_t fields = shape_.keys.size();
    // With three declared keys, `AllFields` takes exactly three values and `LeadingFields` takes
    // zero to three. `field` relies on this upper bound.
    const bool fits =
        style_.array_form == ArrayForm::AllFields ? value.size() == fields : value.size() <= fields;
    if (fits)
      array_ = &value;
    else
      error_ = style_.wording->wrong_length(shape_.name, value.size(), fields);
  } else {
    error_ = style_.wording->not_a_record(shape_.name, path_, value);
  }
}

std::string RecordReader::path_of(std::string_view key) const {
  if (!style_.whole_paths || path_.empty()) return std::string(key);
  return path_ + "." + std::string(key);
}

void RecordReader::mistyped(std::string_view key, std::string_view expected, const Json& found,
                            bool optional) {
  if (!error_) error_ = style_.wording->mistyped(path_of(key), expected, found, optional);
}

void RecordReader::fail(std::string message) {
  if (!error_) error_ = std::move(message);
}

const Json* RecordReader::field(std::string_view key, bool required) {
  // Must come first: after a failed construction both `object_` and `array_` are null, and the
  // object branch below would dereference null.
  if (error_) return nullptr;
  const Json* v = nullptr;
  if (array_ != nullptr) {
    const auto at = std::find(shape_.keys.begin(), shape_.keys.end(), key);
    // An undeclared key gives an index equal to the key count, which no accepted array reaches, so
    // it counts as lacking.
    const auto index = static_cast<std::size_t>(at - shape_.keys.begin());
    if (index < array_->size()) v = &(*array_)[index];
    // Only a short array of the leading fields lacks one.
    else if (required)
      error_ = style_.wording->wrong_length(shape_.name, array_->size(), shape_.keys.size());
  } else {
    const auto it = object_->find(key);
    if (it != object_->end())
      v = &*it;
    else if (required)
      error_ = style_.wording->missing(path_of(key));
  }
  if (v == nullptr || !v->is_null()) return v;
  // An optional null becomes absent here, so the optional typed reads never see null.
  if (!required) return nullptr;
  if (style_.null_is_absent) {
    mistyped(key, "a value", *v);
    return nullptr;
  }
  // A required null is handed on as a value: `text` then reports "expected a string, found null",
  // while `value` returns it to its caller.
  return v;
}

std::string RecordReader::text(std::string_view key) {
  const Json* v = field(key, true);
  // An empty result may also be a genuine empty string; only the kept error tells them apart.
  if (v == nullptr) return {};
  if (!v->is_string()) {
    mistyped(key, "a string", *v);
    return {};
  }
  return v->get<std::string>();
}

std::optional<std::string> RecordReader::optional_text(std::string_view key) {
  const Json* v = field(key, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) {
    // The last argument makes the plain wording say "expected a string or null".
    mistyped(key, "a string", *v, true);
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> RecordReader::optional_boolean(std::string_view key) {
  const Json* v = field(key, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) {
    mistyped(key, "a boolean", *v, true);
    return std::nullopt;
  }
  return v->get<bool>();
}

const Json* RecordReader::value(std::string_view key) {
  return field(key, true);
}

const Json* RecordReader::optional_value(std::string_view key) {
  return field(key, false);
}

}  // namespace journaling_app::util
