#pragma once

#include <chrono>
#include <string>

namespace journaling_app::util {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// RFC 3339 in UTC with the offset written "+00:00"; the fraction has 3, 6 or 9 digits, the fewest
// that are exact, and is left out (with its point) when zero.
std::string format_timestamp(Instant instant);

// The current instant in that form.
std::string now_timestamp();

}  // namespace journaling_app::util
