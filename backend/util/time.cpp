#include "util/time.h"

#include <cstddef>
#include <cstdio>

namespace journaling_app::util {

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

}  // namespace journaling_app::util
