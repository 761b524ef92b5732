/*
 * Appends one tab-separated line per call, opening and closing the file each time, so rows from
 * earlier calls stay; a file that cannot be opened drops the row silently.
 */
#include "table.h"

#include <cstdio>
#include <cstdlib>

namespace journaling_app::bench {

void add_table_row(const std::string& measure, const std::string& value, const std::string& limit,
                   double ratio, const std::string& target, bool met) {
  const char* path = std::getenv("TAVRIN_BENCH_TABLE");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  // The verdict comes from the caller, not from the rounded ratio: 1.004 prints as 1.00 and may
  // still read MISSED.
  std::fprintf(file, "%s\t%s\t%s\t%.2f\t%s\t%s\n", measure.c_str(), value.c_str(), limit.c_str(),
               ratio, target.c_str(), met ? "met" : "MISSED");
  std::fclose(file);
}

}  // namespace journaling_app::bench
