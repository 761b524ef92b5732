/*
 * Writes instants as RFC 3339 text, reads such text back, and picks stamps that sort byte by byte
 * after an earlier one. Both parsers share one reader that takes the text apart as written: the
 * strict one admits only UTC forms that a successor can be built from, the public one takes an
 * offset and applies it. A save stamp starts from the clock, moves past the previous stamp if need
 * be, and is then held to a day ahead. No state is kept, and unreadable text comes back as an
 * empty optional.
 */
#include "util/time.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace journaling_app::util {

namespace {

// The value of the `count` decimal digits at `at`; none unless all of them are digits.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  // An int holds at most nine arbitrary digits (999999999), so callers must not ask for more.
  for (const char c : text.substr(at, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The parts of an RFC 3339 date-time, read as written.
struct DateTime {
  int year = 0;
  int second = 0;
  std::chrono::sys_days day;
  std::chrono::seconds time{};          // since the day's midnight at the offset; 60 s leap allowed
  std::chrono::nanoseconds fraction{};  // its first nine digits
  std::size_t fraction_digits = 0;
  std::chrono::minutes offset{};  // east of UTC
  char separator = 'T';
  std::string_view zone;
};

std::optional<DateTime> read_date_time(std::string_view text) {
  using namespace std::chrono;
  // Nineteen characters reach through the seconds and one more is the shortest zone, so every
  // fixed index below is in range.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const char separator = text[10];
  if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  // ok() knows month lengths and leap years: 2023-02-29 is refused, 2024-02-29 passes.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;

  DateTime out;
  out.year = *y;
  out.second = *s;
  out.day = sys_days{date};
  // Second 60 simply carries over: 23:59:60 makes 86400 s, the next day's midnight.
  out.time = hours{*h} + minutes{*mi} + seconds{*s};
  out.separator = separator;
  std::string_view rest = text.substr(19);
  if (rest.starts_with('.')) {
    // With digits to the very end the search gives npos, which min turns into the size. For ".25Z"
    // it finds index 3, so count is 2.
    const std::size_t count = std::min(rest.find_first_not_of("0123456789", 1), rest.size()) - 1;
    if (count == 0) return std::nullopt;
    // The scan above proved these are digits, so the optional is never empty here. Digits past the
    // ninth are cut off, not rounded.
    int nanos = *digits(rest, 1, std::min<std::size_t>(count, 9));
    // Scales to nanoseconds: ".25" reads as 25 and seven more zeros make 250000000.
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
    out.fraction = nanoseconds{nanos};
    out.fraction_digits = count;
    rest.remove_prefix(1 + count);
  }
  // A view into the caller's text, so the result must not outlive it.
  out.zone = rest;
  if (rest == "Z" || rest == "z") return out;
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return std::nullopt;
  const auto oh = digits(rest, 1, 2), om = digits(rest, 4, 2);
  if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
  // The sign covers hours and minutes alike: "-05:30" is -330 minutes.
  out.offset = (rest[0] == '-' ? -1 : 1) * (hours{*oh} + minutes{*om});
  return out;
}

// The form timestamp_after can follow: "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9
// digits, then "Z" or "+00:00", in the years an Instant holds.
std::optional<Instant> parse_utc(std::string_view text) {
  const auto t = read_date_time(text);
  // The year limits keep the nanosecond count within 64 bits, even after timestamp_after adds its
  // largest step.
  if (!t || t->separator != 'T' || (t->zone != "Z" && t->zone != "+00:00") ||
      t->fraction_digits > 9 || t->year < 1678 || t->year > 2261 || t->second > 59)
    return std::nullopt;
  return Instant{t->day + t->time + t->fraction};
}

}  // namespace

std::string format_timestamp(Instant instant) {
  using namespace std::chrono;
  // Rounding down rather than toward zero keeps the time of day non-negative before 1970: 1 ns
  // before the epoch is 1969-12-31 at 23:59:59.999999999.
  const auto day = floor<days>(instant);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> tod{instant - day};
  const long long nanos = tod.subseconds().count();

  char buf[64];
  int n = std::snprintf(
      buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
      static_cast<long long>(tod.hours().count()), static_cast<long long>(tod.minutes().count()),
      static_cast<long long>(tod.seconds().count()));
  const auto room = [&] { return sizeof buf - static_cast<std::size_t>(n); };
  // Takes the shortest exact group: 120000000 gives ".120", 120500000 gives ".120500".
  if (nanos == 0) {
    // no fraction
  } else if (nanos % 1'000'000 == 0) {
    n += std::snprintf(buf + n, room(), ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    n += std::snprintf(buf + n, room(), ".%06lld", nanos / 1'000);
  } else {
    n += std::snprintf(buf + n, room(), ".%09lld", nanos);
  }
  std::snprintf(buf + n, room(), "+00:00");
  return buf;
}

Instant now_instant() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::string now_timestamp() {
  return format_timestamp(now_instant());
}

std::optional<std::string> timestamp_after(std::string_view stamp) {
  using namespace std::chrono;
  const auto instant = parse_utc(stamp);
  if (!instant) return std::nullopt;
  // "Z" sorts after every digit, "." and "+": a stamp in the page's form only falls behind one in
  // ours where a digit it holds goes up, so the step grows until one does.
  for (const nanoseconds step : {nanoseconds{1}, nanoseconds{microseconds{1}},
                                 nanoseconds{milliseconds{1}}, nanoseconds{seconds{1}}}) {
    // After "10:00:00.123Z" the 1 ns and 1 us steps still begin ".123" and then hold "0", below
    // "Z"; the 1 ms step gives ".124", which sorts later.
    std::string next = format_timestamp(*instant + step);
    if (next > stamp) return next;
  }
  return std::nullopt;
}

std::optional<std::chrono::sys_time<std::chrono::microseconds>> parse_rfc3339(
    std::string_view text) {
  using namespace std::chrono;
  const auto t = read_date_time(text);
  if (!t) return std::nullopt;
  // Summed in microseconds because years 0000 to 9999 would overflow a 64-bit nanosecond count.
  // Local time less offset is UTC: 10:00+02:00 becomes 08:00.
  return sys_time<microseconds>{t->day} + t->time + floor<microseconds>(t->fraction) - t->offset;
}

bool more_than_a_day_ahead(std::string_view stamp, Instant now) {
  using namespace std::chrono;
  const auto instant = parse_rfc3339(stamp);
  // An unreadable stamp counts as not ahead. Flooring `now` keeps the comparison in microseconds;
  // in nanoseconds a far-off year would overflow.
  return instant && *instant > floor<microseconds>(now) + days{1};
}

std::string stamp_after(std::string_view previous, Instant now) {
  std::string current = format_timestamp(now);
  if (current > previous) return current;
  // When `previous` can't be parsed, the current time is returned even though it doesn't sort
  // after it.
  return timestamp_after(previous).value_or(std::move(current));
}

std::string save_stamp(std::optional<std::string_view> previous) {
  const Instant now = now_instant();
  if (!previous) return format_timestamp(now);
  std::string stamp = stamp_after(*previous, now);
  // The fallback gives up the ordering: it sorts before `previous`, so one far-ahead stamp isn't
  // carried on by later saves.
  return more_than_a_day_ahead(stamp, now) ? format_timestamp(now) : stamp;
}

}  // namespace journaling_app::util
