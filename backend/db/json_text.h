#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

// JSON text of the journal's records, written straight into one string. The whole-journal reads
// answer megabytes of text; building a JSON tree and dumping it took several times longer than the
// query. The text is what util::dump writes for the same value: compact, keys in sorted order
// (each record writes its keys in that order), invalid UTF-8 replaced by U+FFFD.
namespace journaling_app::db {

// A JSON string: quotation mark and backslash escaped, \b \t \n \f \r, other control characters
// as \u00xx, everything else as itself.
void append_json_string(std::string& out, std::string_view text);
void append_json_value(std::string& out, std::string_view text);
void append_json_value(std::string& out, const std::string& text);
void append_json_value(std::string& out, bool value);
void append_json_value(std::string& out, std::int32_t value);
void append_json_value(std::string& out, std::int64_t value);
void append_json_value(std::string& out, const util::Json& value);

// null when empty.
template <typename T>
void append_json_value(std::string& out, const std::optional<T>& value) {
  if (value)
    append_json_value(out, *value);
  else
    out += "null";
}

// A list of records, each written by its own append_json_value.
template <typename T>
void append_json_value(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_json_value(out, items[i]);
  }
  out += ']';
}

// Writes an object's members in the order given, which must be sorted by key:
//   JsonObject(out).member("a", x).member("b", y);
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  template <typename T>
  JsonObject& member(std::string_view key, const T& value) {
    if (!first_) out_ += ',';
    first_ = false;
    append_json_string(out_, key);
    out_ += ':';
    append_json_value(out_, value);
    return *this;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace journaling_app::db
