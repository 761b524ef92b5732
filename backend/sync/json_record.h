#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// Reading the sync engine's records (a batch, its changes, the configuration) from JSON.
namespace journaling_app::sync {

// Parses one JSON value (only white space may follow it) and refuses an object that repeats a
// key: the plain reader would silently keep the last one.
Result<util::Json> parse_unique_keys(std::string_view text);

// The fields of one record, given either as an object (matched by key exactly; other keys are
// ignored) or as an array of all its fields in declared order. Errors are the reader's messages.
class RecordFields {
 public:
  static Result<RecordFields> of(const util::Json& value, std::string_view record,
                                 std::initializer_list<std::string_view> names);

  // A field that must be a string.
  Result<std::string> text(std::size_t index) const;
  // A field that may be absent or null, else a string.
  Result<std::optional<std::string>> optional_text(std::size_t index) const;
  // A field that may be absent; null reads as absent too.
  std::optional<util::Json> optional_value(std::size_t index) const;
  // A field that must be present, of any JSON type.
  Result<const util::Json*> value(std::size_t index) const;

 private:
  RecordFields(std::vector<std::string_view> names, std::vector<const util::Json*> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  std::vector<std::string_view> names_;
  std::vector<const util::Json*> values_;  // null where the object lacks the key
};

// "a string", "null", "an array", ...: the kind of a value as the reader's messages name it.
std::string json_kind(const util::Json& value);

}  // namespace journaling_app::sync
