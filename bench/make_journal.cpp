// Writes a synthetic journal file for benchmarks and manual trials:
//   make_journal PATH [--days N] [--seed S] [--ascii]
// N defaults to ten years (3650 days); "--days stress" gives the 100,000-day journal; --ascii
// writes English only, plain ASCII throughout.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "synthetic_journal.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: make_journal PATH [--days N|stress] [--seed S] [--ascii]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace journaling_app::bench;
  if (argc < 2) return usage();
  const std::string path = argv[1];
  JournalShape shape;
  for (int i = 2; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--ascii") {
      shape.ascii = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    char* end = nullptr;
    if (flag == "--days") {
      shape.days =
          value == "stress" ? kStressDays : static_cast<int>(std::strtol(value.c_str(), &end, 10));
      if (value != "stress" && (*end != '\0' || shape.days <= 0)) return usage();
    } else if (flag == "--seed") {
      shape.seed = std::strtoull(value.c_str(), &end, 10);
      if (*end != '\0') return usage();
    } else {
      return usage();
    }
  }
  auto stats = write_synthetic_journal(path, shape);
  if (!stats) {
    std::fprintf(stderr, "make_journal: %s\n", stats.error().message.c_str());
    return 1;
  }
  std::printf("%s: %d days (%d marked deleted), %d todos (%d marked deleted), %.1f MiB\n",
              path.c_str(), stats->entries, stats->deleted_entries, stats->todos,
              stats->deleted_todos, static_cast<double>(stats->bytes) / (1024.0 * 1024.0));
  return 0;
}
