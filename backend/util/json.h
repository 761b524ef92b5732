#pragma once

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

}  // namespace journaling_app::util
