// The cloud folder through the bridge's C entry point, beside `cat` reading the same record files
// in the same run: a list of a zone of 1,000 records of 20 KB, and a read of each of them. Checks
// the target (each within 3x of cat) and reports how the list grows from 100 to 10,000 records.
// Results go to standard error: standard output takes the bridge's log lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bridge_api/ck_bridge.h"
#include "cloud_bridge/cloud_folder.h"
#include "cloud_bridge/folder_store.h"
#include "process.h"
#include "table.h"
#include "util/json.h"
#include "util/uuid.h"

namespace journaling_app::bench {
namespace {

using Clock = std::chrono::steady_clock;
using util::Json;
namespace cb = cloud_bridge;

constexpr double kTarget = 3.0;
constexpr std::size_t kPayloadBytes = std::size_t{20} * 1024;
constexpr int kZoneSizes[] = {100, 1000, 10000};
constexpr int kMeasuredZone = 1000;

std::filesystem::path g_dir;
std::map<int, std::vector<std::string>> g_names;  // by zone size

struct Pair {
  double ours_ms = 0, other_ms = 0;
};
std::map<std::string, Pair> g_results;
std::map<int, double> g_list_ms;

[[noreturn]] void die(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), why.c_str());
  std::exit(1);
}

std::string zone_name(int size) {
  return "Zone" + std::to_string(size);
}

std::filesystem::path zone_dir(int size) {
  return g_dir / std::string(cb::kDefaultContainer) / "private" / "zones" / zone_name(size);
}

// The payload of a list, or of a read of `id`, in the zone of `size` records.
std::string payload(int size, const std::string* id = nullptr) {
  Json p = {{"target",
             {{"identifier", std::string(cb::kDefaultContainer)},
              {"options", {{"zoneName", zone_name(size)}}}}}};
  if (id != nullptr) p["artifactId"] = *id;
  return util::dump(p);
}

std::string perform(const char* operation, const std::string& payload_json) {
  char* error = nullptr;
  char* answer = ck_bridge_perform(operation, payload_json.c_str(), &error);
  if (error != nullptr) die(operation, error);
  std::string out = answer;
  ck_bridge_free(answer);
  return out;
}

template <typename F>
double timed(F f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void cat_zone(int size) {
  auto out = run_capture({"sh", "-c", "cat \"$1\"/*.record >/dev/null", "sh", zone_dir(size)});
  if (!out) die("cat", out.error().message);
}

void list_zone(int size) {
  const std::string answer = perform("list_artifacts", payload(size));
  benchmark::DoNotOptimize(answer.data());
}

void read_zone(int size) {
  for (const auto& id : g_names[size]) {
    const std::string answer = perform("read_artifact", payload(size, &id));
    benchmark::DoNotOptimize(answer.data());
  }
}

// Each iteration times ours and cat back to back, so both see the same machine state.
void compare(benchmark::State& state, const std::string& name, void (*ours)(int)) {
  ours(kMeasuredZone);  // warm the page cache for both
  cat_zone(kMeasuredZone);
  double a = 0, b = 0;
  for (auto _ : state) {
    const double mine = timed([&] { ours(kMeasuredZone); });
    state.SetIterationTime(mine);
    a += mine;
    b += timed([] { cat_zone(kMeasuredZone); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cat_ms"] = b / n * 1e3;
  state.counters["ratio"] = a / b;
  g_results[name] = Pair{a / n * 1e3, b / n * 1e3};
}

void growth(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  list_zone(size);
  double total = 0;
  for (auto _ : state) {
    const double t = timed([&] { list_zone(size); });
    state.SetIterationTime(t);
    total += t;
  }
  g_list_ms[size] = total / static_cast<double>(state.iterations()) * 1e3;
  state.counters["us_per_record"] = g_list_ms[size] * 1e3 / size;
}

// The zones, written through the store the bridge uses, each record as a sync export writes it.
void prepare() {
  const cb::FolderStore store(g_dir, std::string(cb::kDefaultContainer));
  const cb::Database db{};
  std::vector<std::uint8_t> bytes(kPayloadBytes);
  for (int size : kZoneSizes) {
    std::fprintf(stderr, "writing %d records of %zu KB...\n", size, kPayloadBytes / 1024);
    const cb::ZoneID zone{zone_name(size), std::string(cb::kCurrentUserDefaultName)};
    if (auto r = store.save_record_zone(db, cb::RecordZone{zone}); !r)
      die("zone", r.error().message);
    for (int i = 0; i < size; ++i) {
      util::random_bytes(bytes.data(), bytes.size());
      cb::Record record;
      record.recordType = "EncryptedSyncBlob";
      const std::string device = util::new_uuid();
      const std::string name = "2025-06-01T08-30-00-000Z-" + device + ".tavrin.sync.enc";
      record.recordID = cb::RecordID{name, zone};
      record.fields["payload"] = bytes;
      record.fields["deviceId"] = device;
      record.fields["exportedAt"] = std::string("2025-06-01T08:30:00.000Z");
      record.fields["changeCount"] = std::int64_t{i % 50};
      if (auto r = store.save_record(db, std::move(record)); !r) die("record", r.error().message);
      g_names[size].push_back(name);
    }
  }
}

bool report() {
  std::fprintf(stderr, "\n%-36s %10s %10s %7s  %s\n", "1,000 records of 20 KB", "ours ms", "cat ms",
               "ratio", "target");
  bool met = true;
  for (const auto& [name, p] : g_results) {
    const double ratio = p.ours_ms / p.other_ms;
    const bool within = ratio <= kTarget;
    met = met && within;
    std::fprintf(stderr, "%-36s %10.1f %10.1f %7.2f  %s\n", name.c_str(), p.ours_ms, p.other_ms,
                 ratio, within ? "within 3x: met" : "within 3x: MISSED");
    char ours[32], cat[32];
    std::snprintf(ours, sizeof ours, "%.1f ms", p.ours_ms);
    std::snprintf(cat, sizeof cat, "%.1f ms cat", p.other_ms);
    add_table_row("cloud bridge, 1,000 records of 20 KB: " + name, ours, cat, ratio, "<= 3.0x",
                  within);
  }
  std::fprintf(stderr, "\n%-36s %10s %14s\n", "list as the zone grows", "ms", "us per record");
  for (const auto& [size, ms] : g_list_ms)
    std::fprintf(stderr, "%-36d %10.1f %14.1f\n", size, ms, ms * 1e3 / size);
  if (g_list_ms.contains(100) && g_list_ms.contains(10000))
    std::fprintf(stderr, "per-record cost at 10,000 is %.2fx that at 100 (1.00 = linear)\n",
                 (g_list_ms[10000] / 10000) / (g_list_ms[100] / 100));
  return met;
}

}  // namespace
}  // namespace journaling_app::bench

int main(int argc, char** argv) {
  using namespace journaling_app::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::string dir = (std::filesystem::temp_directory_path() / "tavrin-cloud-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  g_dir = dir;
  ::setenv("TAVRIN_CLOUD_DIR", dir.c_str(), 1);  // before the bridge's first use
  prepare();

  benchmark::RegisterBenchmark("list vs cat",
                               [](benchmark::State& s) { compare(s, "list vs cat", list_zone); })
      ->UseManualTime()
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "read each vs cat", [](benchmark::State& s) { compare(s, "read each vs cat", read_zone); })
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("list growth", growth)
      ->Arg(100)
      ->Arg(1000)
      ->Arg(10000)
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);

  // The bridge logs each read on standard output; the results go to standard error instead.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0) return 1;
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const bool met = report();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return met ? 0 : 1;
}
