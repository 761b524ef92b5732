#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace journaling_app::util {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// RFC 3339 in UTC with the offset written "+00:00"; the fraction has 3, 6 or 9 digits, the fewest
// that are exact, and is left out (with its point) when zero.
std::string format_timestamp(Instant instant);

// The current instant in that form.
std::string now_timestamp();

// A stamp in that form a moment after `stamp` that also sorts after it byte by byte: 1 ns later
// for a stamp of this form, up to a second later for one ending in "Z". None when `stamp` is not
// an RFC 3339 UTC time ("Z" or "+00:00") between the years 1678 and 2261, the span an Instant
// holds.
std::optional<std::string> timestamp_after(std::string_view stamp);

}  // namespace journaling_app::util
