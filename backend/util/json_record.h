#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

// Reading a record (a struct of named fields) from JSON: the one reader behind the sync engine's
// files, the cloud client's arguments and answers and the cloud bridge's payloads. They differ in
// what they accept and in how they word a fault, which each keeps, since its messages reach users
// and the other side of the bridge; a `RecordStyle` says which.
namespace journaling_app::util {

// "a string", "null", "an array", ...: the kind of a value as the plain wording names it.
std::string json_kind(const Json& value);

// Whether an object may repeat a key. The plain parser keeps the last one; where a repeat can only
// mean a forged or broken file, it is refused.
enum class RepeatedKeys { LastKept, Refused };

// Parses one JSON value (only white space may follow it); a refused repeat fails with
// `duplicate key "<key>"`, anything malformed with the parser's message.
Result<Json> parse_record_text(std::string_view text, RepeatedKeys keys);

// Whether a record may also be given as an array of its field values in declared order.
enum class ArrayForm {
  Refused,
  AllFields,      // exactly one value for each field
  LeadingFields,  // the trailing optional fields may be left out
};

// The texts of a reader's faults. `path` names the field: its key, or with
// `RecordStyle::whole_paths` the keys of the records around it too (`target.options.zoneName`,
// `artifactIds[2]`).
struct RecordWording {
  // The value is neither an object nor an accepted array.
  std::string (*not_a_record)(std::string_view record, std::string_view path, const Json& found);
  // An array with too many values, or too few for the required fields.
  std::string (*wrong_length)(std::string_view record, std::size_t found, std::size_t fields);
  std::string (*missing)(std::string_view path);
  // A value of another type; `optional` when null would have been accepted too.
  std::string (*mistyped)(std::string_view path, std::string_view expected, const Json& found,
                          bool optional);
};

// The plain wording: `missing field "x"`, `field "x": expected a string, found null`,
// `expected SyncConfig as an object, found an array`.
extern const RecordWording kPlainWording;

struct RecordStyle {
  ArrayForm array_form = ArrayForm::Refused;
  // A null optional field always reads as absent. A null required one fails the field's type
  // check, or with this set is refused before it as a field without a value ("expected a value").
  bool null_is_absent = false;
  // Name a nested record's fields by their whole path instead of their own key.
  bool whole_paths = false;
  const RecordWording* wording = &kPlainWording;
};

// A record's name (for the messages) and its keys in declared order (for the array form).
struct RecordShape {
  std::string_view name;
  std::span<const std::string_view> keys;
};

// Reads the fields of one record. The first fault is kept and every later read is skipped, so a
// reader function reads its fields in declared order (the order the faults are found in) and
// checks once, at `finish`. A read that failed or found no value answers an empty one.
class RecordReader {
 public:
  RecordReader(const Json& value, const RecordShape& shape, const RecordStyle& style,
               std::string path = {});

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  // A required field of any type; null unless the style takes it for absent.
  const Json* value(std::string_view key);
  // An optional field's value, for a read of the caller's own: none when absent or null.
  const Json* optional_value(std::string_view key);

  // A record inside this one, read by `read` with a reader of its own.
  template <typename T>
  T record(std::string_view key, const RecordShape& shape, T (*read)(RecordReader&)) {
    const Json* v = field(key, true);
    if (v == nullptr) return T{};
    return nested(*v, path_of(key), shape, read).value_or(T{});
  }
  template <typename T>
  std::optional<T> optional_record(std::string_view key, const RecordShape& shape,
                                   T (*read)(RecordReader&)) {
    const Json* v = field(key, false);
    if (v == nullptr) return std::nullopt;
    return nested(*v, path_of(key), shape, read);
  }
  // A record found by a read of the caller's own (an item of a list), at `path` within this one.
  template <typename T>
  std::optional<T> nested(const Json& value, const std::string& path, const RecordShape& shape,
                          T (*read)(RecordReader&)) {
    if (error_) return std::nullopt;
    RecordReader inner(value, shape, style_, path);
    T out{};
    if (!inner.error_) out = read(inner);
    if (inner.error_) {
      error_ = std::move(inner.error_);
      return std::nullopt;
    }
    return out;
  }

  // Fails the read: with the style's words for a value of another type at `key` (which may
  // carry an index, `artifactIds[2]`), or with a text of the caller's own.
  void mistyped(std::string_view key, std::string_view expected, const Json& found,
                bool optional = false);
  void fail(std::string message);
  // The name the style's messages give the field at `key`.
  std::string path_of(std::string_view key) const;
  bool failed() const { return error_.has_value(); }

  template <typename T>
  Result<T> finish(T value) {
    if (error_) return journaling_app::fail(*error_);
    return value;
  }

 private:
  // The field's value, or null when absent (missing, or null where that reads as absent) or the
  // read has failed already.
  const Json* field(std::string_view key, bool required);
  const Json* array_field(std::string_view key, bool required);

  const Json* object_ = nullptr;
  const Json* array_ = nullptr;
  RecordShape shape_;
  const RecordStyle& style_;
  std::string path_;
  std::optional<std::string> error_;
};

// Reads one record with `read`, the reader functions' form.
template <typename T>
Result<T> read_record(const Json& value, const RecordShape& shape, const RecordStyle& style,
                      T (*read)(RecordReader&)) {
  RecordReader reader(value, shape, style);
  T out{};
  if (!reader.failed()) out = read(reader);
  return reader.finish(std::move(out));
}

}  // namespace journaling_app::util
