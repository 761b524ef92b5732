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

// The current instant, and the same in that form.
Instant now_instant();
std::string now_timestamp();

// A stamp in that form a moment after `stamp` that also sorts after it byte by byte: 1 ns later
// for a stamp of this form, up to a second later for one ending in "Z". None when `stamp` is not
// an RFC 3339 UTC time ("Z" or "+00:00") between the years 1678 and 2261, the span an Instant
// holds.
std::optional<std::string> timestamp_after(std::string_view stamp);

// The instant an RFC 3339 date-time names, to the microsecond: a date, "T" ("t" or a space), a
// time, an optional fraction of any length, then "Z" ("z") or a "+hh:mm" / "-hh:mm" offset. None
// for any other text.
std::optional<std::chrono::sys_time<std::chrono::microseconds>> parse_rfc3339(
    std::string_view text);

// The stamp names an instant more than a day after `now`: a clock that far ahead is wrong.
bool more_than_a_day_ahead(std::string_view stamp, Instant now);

// The stamp of a write that must beat the version stamped `previous` wherever stamps are compared
// byte by byte: `now`, or just after `previous` when that sorts at or after `now`.
std::string stamp_after(std::string_view previous, Instant now);

// The stamp of a local save over a row stamped `previous` (none for a new row): as stamp_after,
// but the current time where that would lie more than a day ahead of it.
std::string save_stamp(std::optional<std::string_view> previous);

}  // namespace journaling_app::util
