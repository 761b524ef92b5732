// The sync engine's change log on the ten-year journal, each side beside the backup doing the same
// job on the same journal in the same run: gathering every change (the batch text included)
// against the plain backup export, and applying that batch (read from its text) to an empty
// journal against restoring the backup. Prints the ratios and checks the targets: gathering within
// 1x of the export, applying within 2x of the restore.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/backup.h"
#include "db/schema.h"
#include "sync/change_log.h"
#include "sync/records.h"
#include "synthetic_journal.h"

namespace journaling_app::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path g_dir;
std::string g_journal;  // the ten-year journal, never changed
std::string g_empty;    // a new journal with no rows, copied before every apply
std::string g_target;   // where the batch is applied and the backup restored
std::string g_batch;    // the batch text of every change
std::vector<std::uint8_t> g_backup;
std::size_t g_changes = 0;

struct Pair {
  double ours_ms = 0, other_ms = 0;
  double target = 0;
};
std::map<std::string, Pair> g_results;

[[noreturn]] void die(const std::string& what, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), error.message.c_str());
  std::exit(1);
}

void fresh_target() {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(g_target + suffix, ec);
  std::filesystem::copy_file(g_empty, g_target, ec);
  if (ec) die("copy", Error{ec.message()});
}

void gather() {
  auto batch = sync::export_changes(g_journal, std::nullopt, "bench-device");
  if (!batch) die("gather", batch.error());
  const std::string text = sync::batch_text(*batch);
  benchmark::DoNotOptimize(text.data());
}

void export_backup() {
  auto bytes = db::export_database(g_journal);
  if (!bytes) die("export", bytes.error());
  benchmark::DoNotOptimize(bytes->data());
}

void apply() {
  auto batch = sync::parse_sync_file(g_batch);
  if (!batch) die("read batch", batch.error());
  auto count = sync::import_changes(g_target, *batch);
  if (!count) die("apply", count.error());
  if (*count != g_changes) die("apply", Error{"counted " + std::to_string(*count)});
}

void restore_backup() {
  if (auto r = db::import_database(g_target, g_backup); !r) die("restore", r.error());
}

// Each iteration times ours and the other side back to back on a fresh target, so both see the
// same machine state; the copying of the empty journal is not timed.
void compare(benchmark::State& state, const std::string& name, double target, void (*ours)(),
             void (*other)()) {
  double a = 0, b = 0;
  for (auto _ : state) {
    fresh_target();
    auto start = Clock::now();
    ours();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(t);
    a += t;
    fresh_target();
    start = Clock::now();
    other();
    b += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["other_ms"] = b / n * 1e3;
  state.counters["ratio"] = a / b;
  g_results[name] = Pair{a / n * 1e3, b / n * 1e3, target};
}

void prepare() {
  g_journal = (g_dir / "ten-years.sqlite").string();
  g_empty = (g_dir / "empty.sqlite").string();
  g_target = (g_dir / "target.sqlite").string();
  std::fprintf(stderr, "writing the ten-year journal...\n");
  auto stats = write_synthetic_journal(g_journal, JournalShape{});
  if (!stats) die("synthetic journal", stats.error());
  if (auto r = db::init_database(g_empty); !r) die("empty journal", r.error());
  auto batch = sync::export_changes(g_journal, std::nullopt, "bench-device");
  if (!batch) die("gather", batch.error());
  g_changes = batch->changes.size();
  g_batch = sync::batch_text(*batch);
  auto backup = db::export_database(g_journal);
  if (!backup) die("export", backup.error());
  g_backup = std::move(*backup);
  std::fprintf(stderr, "  %d entries, %d todos: %zu changes, batch %.1f MiB; backup %.1f MiB\n",
               stats->entries, stats->todos, g_changes,
               static_cast<double>(g_batch.size()) / 1048576.0,
               static_cast<double>(g_backup.size()) / 1048576.0);
}

bool report() {
  std::printf("\n%-34s %10s %10s %7s  %s\n", "ten-year journal", "ours ms", "other ms", "ratio",
              "target");
  bool met = true;
  for (const auto& [name, p] : g_results) {
    const double ratio = p.ours_ms / p.other_ms;
    const bool within = ratio <= p.target;
    met = met && within;
    std::printf("%-34s %10.1f %10.1f %7.2f  within %.0fx: %s\n", name.c_str(), p.ours_ms,
                p.other_ms, ratio, p.target, within ? "met" : "MISSED");
  }
  return met;
}

}  // namespace
}  // namespace journaling_app::bench

int main(int argc, char** argv) {
  using namespace journaling_app::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::string dir = (std::filesystem::temp_directory_path() / "tavrin-sync-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  g_dir = dir;
  prepare();

  struct Case {
    const char* name;
    double target;
    void (*ours)();
    void (*other)();
  } const cases[] = {
      {"gather vs backup export", 1.0, gather, export_backup},
      {"apply vs backup restore", 2.0, apply, restore_backup},
  };
  for (const auto& c : cases)
    benchmark::RegisterBenchmark(
        c.name, [c](benchmark::State& state) { compare(state, c.name, c.target, c.ours, c.other); })
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool met = report();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return met ? 0 : 1;
}
