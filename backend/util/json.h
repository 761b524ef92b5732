#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/result.h"

namespace journaling_app::util {

using Json = nlohmann::json;  // keys sorted, as every answer and file of ours is written

// Compact text; invalid UTF-8 is replaced instead of throwing.
std::string dump(const nlohmann::json& value);
std::string dump(const nlohmann::ordered_json& value);
// Two-space indented text for files meant to be read by people.
std::string dump_pretty(const nlohmann::json& value);

// Moves the string at `key` out of an object, leaving an empty string: a payload of megabytes is
// taken once instead of being copied by a reader. Empty when there is no such string.
std::string take_string(nlohmann::json& object, std::string_view key);

// Parses without throwing; the error carries the reader's message. A lone UTF-16 surrogate escape
// (half of a pair, as JavaScript strings may hold) reads as U+FFFD.
Result<nlohmann::json> parse(std::string_view text);

// An object text read with one string member taken out of it.
struct TakenString {
  nlohmann::json value;  // the member left as an empty string
  // The member's value: where it stands in the text read when it is plain (so the text must
  // outlive it), else in `held`.
  std::string_view taken;
  std::unique_ptr<const std::string> held;
};
// What parse followed by take_string(value, key) gives, without the reader going over the string
// a character at a time when it is a top-level member's plain value (no escapes, printable ASCII:
// a Base64 payload of megabytes): that value is left where it stands in the text, uncopied, and
// the rest read as parse reads it. Any other text is read by parse whole.
Result<TakenString> parse_taking_string(std::string_view text, std::string_view key);

}  // namespace journaling_app::util
