/*
 * Parses JSON text while watching for repeated keys, and reads a record's fields by index.
 * RecordFields::of turns an object or an array into one list of pointers in the order of the given
 * names, so the accessors need not know which form came in. The pointers lead into the caller's
 * JSON value, which must outlive the RecordFields and stay unchanged; the names are views whose
 * text must last as long.
 */
#include "sync/json_record.h"

#include <set>

namespace journaling_app::sync {

Result<util::Json> parse_unique_keys(std::string_view text) {
  // One set of keys for each object still open, innermost last. So {"a":{"a":1}} passes, as the
  // two keys fall in different sets, while {"a":1,"a":2} is refused.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  const auto watch = [&](int, util::Json::parse_event_t event, util::Json& parsed) {
    switch (event) {
      case util::Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case util::Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case util::Json::parse_event_t::key:
        // insert reports false for a key already in the set; the first repeat found is the one
        // kept for the message.
        if (!open_objects.back().insert(parsed.get_ref<const std::string&>()).second && !repeated)
          repeated = parsed.get_ref<const std::string&>();
        break;
      default:
        break;
    }
    // False would make the parser drop the element from the result.
    return true;
  };
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  // That is tested before the repeats, so a syntax error wins over a duplicate key.
  util::Json value = util::Json::parse(text, watch, false);
  // The reader's own message for malformed text.
  if (value.is_discarded()) return util::parse(text);
  if (repeated) return fail("duplicate key \"" + *repeated + "\"");
  return value;
}

std::string json_kind(const util::Json& value) {
  switch (value.type()) {
    case util::Json::value_t::null:
      return "null";
    case util::Json::value_t::object:
      return "an object";
    case util::Json::value_t::array:
      return "an array";
    case util::Json::value_t::string:
      return "a string";
    case util::Json::value_t::boolean:
      return "a boolean";
    default:
      // Signed, unsigned and floating values all end here.
      return "a number";
  }
}

Result<RecordFields> RecordFields::of(const util::Json& value, std::string_view record,
                                      std::initializer_list<std::string_view> names) {
  std::vector<const util::Json*> values;
  if (value.is_object()) {
    for (const auto name : names) {
      const auto it = value.find(name);
      // A missing key still takes its place, so indexes keep matching names: for names a, b and
      // {"b":1} the list is null, then a pointer to 1. A key whose value is JSON null gets a real
      // pointer instead.
      values.push_back(it == value.end() ? nullptr : &*it);
    }
  } else if (value.is_array()) {
    // An array has no keys to show which field was left out, so even an optional field needs its
    // place, filled with null.
    if (value.size() != names.size())
      return fail("expected " + std::string(record) + " as an array of " +
                  std::to_string(names.size()) + " fields, found " + std::to_string(value.size()));
    for (const auto& field : value) values.push_back(&field);
  } else {
    return fail("expected " + std::string(record) + " as an object, found " + json_kind(value));
  }
  return RecordFields(std::vector<std::string_view>(names), std::move(values));
}

Result<const util::Json*> RecordFields::value(std::size_t index) const {
  // The index is not checked and must be below the number of names given to of(). JSON null passes
  // here, so text() answers "expected a string, found null" for it and "missing field" for an
  // absent key.
  if (values_[index] == nullptr)
    return fail("missing field \"" + std::string(names_[index]) + "\"");
  return values_[index];
}

Result<std::string> RecordFields::text(std::size_t index) const {
  auto field = value(index);
  if (!field) return std::unexpected(field.error());
  if (!(*field)->is_string())
    return fail("field \"" + std::string(names_[index]) + "\": expected a string, found " +
                json_kind(**field));
  return (*field)->get<std::string>();
}

Result<std::optional<std::string>> RecordFields::optional_text(std::size_t index) const {
  const util::Json* field = values_[index];
  if (field == nullptr || field->is_null()) return std::optional<std::string>();
  if (!field->is_string())
    return fail("field \"" + std::string(names_[index]) + "\": expected a string or null, found " +
                json_kind(*field));
  return std::optional<std::string>(field->get<std::string>());
}

std::optional<util::Json> RecordFields::optional_value(std::size_t index) const {
  const util::Json* field = values_[index];
  if (field == nullptr || field->is_null()) return std::nullopt;
  // This is a copy, so unlike the pointer from value() it does not depend on the source staying
  // alive.
  return *field;
}

}  // namespace journaling_app::sync
