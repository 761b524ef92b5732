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
  for (const char c : text.substr(at, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9 digits, then "Z" or "+00:00".
std::optional<Instant> parse_utc(std::string_view text) {
  using namespace std::chrono;
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  if (*y < 1678 || *y > 2261 || !date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

  std::string_view rest = text.substr(19);
  int nanos = 0;
  if (rest.starts_with('.')) {
    const std::size_t count = std::min(rest.find_first_not_of("0123456789", 1), rest.size()) - 1;
    if (count == 0 || count > 9) return std::nullopt;
    nanos = *digits(rest, 1, count);
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
    rest.remove_prefix(1 + count);
  }
  if (rest != "Z" && rest != "+00:00") return std::nullopt;
  return Instant{sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} + nanoseconds{nanos}};
}

}  // namespace

std::string format_timestamp(Instant instant) {
  using namespace std::chrono;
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

std::string now_timestamp() {
  return format_timestamp(
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

std::optional<std::string> timestamp_after(std::string_view stamp) {
  using namespace std::chrono;
  const auto instant = parse_utc(stamp);
  if (!instant) return std::nullopt;
  // "Z" sorts after every digit, "." and "+": a stamp in the page's form only falls behind one in
  // ours where a digit it holds goes up, so the step grows until one does.
  for (const nanoseconds step : {nanoseconds{1}, nanoseconds{microseconds{1}},
                                 nanoseconds{milliseconds{1}}, nanoseconds{seconds{1}}}) {
    std::string next = format_timestamp(*instant + step);
    if (next > stamp) return next;
  }
  return std::nullopt;
}

}  // namespace journaling_app::util
