#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "util/result.h"

// Synthetic journals for benchmarks: the program's own schema filled with plausible days.
namespace journaling_app::bench {

inline constexpr int kTenYearDays = 3650;
inline constexpr int kStressDays = 100000;

struct JournalShape {
  int days = kTenYearDays;
  std::uint64_t seed = 1;
  // English only: every text plain ASCII, as most journals are, so answers stay one byte a
  // character all the way to the page.
  bool ascii = false;
  // Days run back from this one, one entry per day.
  std::chrono::year_month_day last_day{std::chrono::year{2025}, std::chrono::December,
                                       std::chrono::day{31}};
};

struct JournalStats {
  int entries = 0;  // rows written, of which...
  int deleted_entries = 0;
  int todos = 0;
  int deleted_todos = 0;
  std::uintmax_t bytes = 0;  // the database file's size once closed
};

// The day key ("YYYY-MM-DD") the program stores.
std::string day_key(std::chrono::year_month_day day);

// Writes a new journal at `path`, which must not exist yet: one entry a day with a few hundred
// words of mixed-script (or, with `ascii`, English) journal text, gratitudes, a memory most days
// and accomplishments, and 0-5 todos a day, some completed. About one entry in a hundred and one
// todo in twenty carry a deletion mark, so reads have rows to skip. The same shape and seed give
// the same rows.
Result<JournalStats> write_synthetic_journal(const std::string& path, const JournalShape& shape);

}  // namespace journaling_app::bench
