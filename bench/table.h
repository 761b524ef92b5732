#pragma once

#include <string>

// The summary table that scripts/bench prints after every benchmark has run: one row per target
// of the performance issue, each a measurement beside its limit from the same run. A benchmark
// adds its rows to the file named by TAVRIN_BENCH_TABLE; without it, rows go nowhere.
namespace journaling_app::bench {

// `value` and `limit` as printed ("75.2 ms"), `ratio` value / limit (or the absolute value when
// the target is absolute), `target` its text ("<= 1.0x").
void add_table_row(const std::string& measure, const std::string& value, const std::string& limit,
                   double ratio, const std::string& target, bool met);

}  // namespace journaling_app::bench
