// Journal reads and the day save through the real command path, each beside the same SQL run by
// the sqlite3 shell on the same file in the same run. Prints the ratio of each pair and checks the
// targets at ten years: every read within 3x of the shell, the whole-journal search under 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_path.h"
#include "db/connection.h"
#include "db/entries.h"
#include "db/todos.h"
#include "process.h"
#include "synthetic_journal.h"
#include "table.h"
#include "transport/allocator.h"

namespace journaling_app::bench {
namespace {

using Clock = std::chrono::steady_clock;
using util::Json;

// The fixed window the reads look at; both journals end on 2025-12-31.
constexpr const char* kMonth = "2025-06";
constexpr const char* kYearStart = "2025-01-01";
constexpr const char* kYearEnd = "2025-12-31";
constexpr const char* kSavedDay = "2025-12-30";

// Quotes text as an SQL literal by doubling single quotes: it's becomes 'it''s'. Double quotes and
// backslashes need no escape there.
std::string sql_text(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

const std::string kUser = sql_text(db::LOCAL_USER_ID);

// What the shell runs for each operation: the statements the program runs, values inlined.
std::string live_entries_sql(const std::string& range) {
  const std::string listed = "userId = " + kUser + " " + range + "AND deletedAt IS NULL";
  return std::string(db::kEntrySelect) + "WHERE " + listed + " ORDER BY date DESC;\n" +
         std::string(db::kTodoSelect) + "WHERE userId = " + kUser +
         " AND deletedAt IS NULL AND date IN (SELECT date FROM daily_entries WHERE " + listed +
         ") ORDER BY createdAt ASC;\n";
}

std::string month_sql() {
  // Dates are compared as text, so day 31 works as the upper bound of a shorter month too: June's
  // range ends at 2025-06-31, and 2025-07-01 sorts after it.
  const std::string bounds = " BETWEEN " + sql_text(std::string(kMonth) + "-01") + " AND " +
                             sql_text(std::string(kMonth) + "-31");
  return "SELECT date, gratitudes, memory, accomplishments FROM daily_entries WHERE userId = " +
         kUser + " AND date" + bounds + " AND deletedAt IS NULL ORDER BY date ASC;\n" +
         "SELECT date, COUNT(1) FROM todos WHERE userId = " + kUser + " AND date" + bounds +
         " AND deletedAt IS NULL GROUP BY date;\n";
}

struct Save {
  std::vector<std::string> gratitudes, accomplishments;
  std::string memory, journal;
};

// Replays the save as one transaction that reads the day's row, updates it and reads it back.
// IMMEDIATE takes the write lock before the first read. The script has no variable to carry the id
// from the first SELECT, so a subquery finds it again. The day must already have a row: without
// one the id is NULL and the UPDATE changes nothing.
std::string upsert_sql(const Save& save) {
  const std::string day = "userId = " + kUser + " AND date = " + sql_text(kSavedDay);
  const std::string id = "(SELECT id FROM daily_entries WHERE " + day + ")";
  return "BEGIN IMMEDIATE;\n" + std::string(db::kEntrySelect) + "WHERE " + day + ";\n" +
         "UPDATE daily_entries SET gratitudes = " + sql_text(db::list_text(save.gratitudes)) +
         ", memory = " + sql_text(save.memory) +
         ", accomplishments = " + sql_text(db::list_text(save.accomplishments)) +
         ", journal = " + sql_text(save.journal) +
         ", updatedAt = strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') WHERE id = " + id + ";\n" +
         std::string(db::kEntrySelect) + "WHERE id = " + id + ";\nCOMMIT;\n";
}

// Mixes several scripts with embedded double quotes, so the save carries multi-byte characters and
// text that JSON has to escape.
Save make_save() {
  Save save{{"a quiet morning", "друзья рядом", "温かい珈琲"}, {"finished the chapter"}, "", ""};
  save.memory = "walked by the river — ποτάμι — and it was \"perfect\"";
  // The sentence takes 71 bytes in UTF-8, so sixty copies give a journal text of 4,260 bytes.
  for (int i = 0; i < 60; ++i)
    save.journal += "Today I wrote a little more, сегодня тихо, 今日は静か. ";
  return save;
}

// `command` names the benchmark and `label` the printed row. `read` decides whether the targets
// apply; the save is reported without one.
struct Operation {
  std::string label;
  std::string command;
  Json args;
  std::string shell_sql;
  bool read;
};

// The arguments and the SQL of an operation must describe the same work, or its ratio means
// nothing. Both sides of the upsert are therefore built from one `Save`.
std::vector<Operation> operations() {
  const Save save = make_save();
  return {
      {"entries_get_all_for_search", "entries_get_all_for_search", Json::object(),
       live_entries_sql(""), true},
      {"calendar_get_month_summary",
       "calendar_get_month_summary",
       {{"month", kMonth}},
       month_sql(),
       true},
      {"entries_get_by_date_range (one year)",
       "entries_get_by_date_range",
       {{"startDate", kYearStart}, {"endDate", kYearEnd}},
       live_entries_sql("AND date >= " + sql_text(kYearStart) +
                        " AND date <= " + sql_text(kYearEnd) + " "),
       true},
      {"entries_upsert",
       "entries_upsert",
       {{"date", kSavedDay},
        {"gratitudes", save.gratitudes},
        {"memory", save.memory},
        {"accomplishments", save.accomplishments},
        {"journal", save.journal}},
       upsert_sql(save),
       false},
  };
}

struct Journal {
  std::string label;
  int days;
  std::string path;
  std::unique_ptr<CommandPath> commands;
};

struct Measured {
  std::string operation, journal;
  double ours_ms = 0, shell_ms = 0;
  bool read = false;
  bool ten_years = false;
};

std::filesystem::path g_dir;
std::map<std::string, Journal> g_journals;
std::map<std::string, Measured> g_results;  // by benchmark name; the last run of each counts

// Writes a journal on first use and returns the kept one afterwards, with `commands` marking it as
// ready; `days` counts only on that first call. Adding to a std::map leaves references to its
// other elements valid, so the result holds until the map is cleared.
Journal& journal(const std::string& label, int days) {
  auto& j = g_journals[label];
  if (j.commands) return j;
  j.label = label;
  j.days = days;
  j.path = (g_dir / (label + ".sqlite")).string();
  std::fprintf(stderr, "writing the %s journal (%d days)...\n", label.c_str(), days);
  const auto start = Clock::now();
  auto stats = write_synthetic_journal(j.path, JournalShape{.days = days});
  if (!stats) {
    std::fprintf(stderr, "cannot write %s: %s\n", j.path.c_str(), stats.error().message.c_str());
    std::exit(1);
  }
  std::fprintf(stderr, "  %d entries, %d todos, %.1f MiB in %.1f s\n", stats->entries, stats->todos,
               static_cast<double>(stats->bytes) / (1024.0 * 1024.0),
               std::chrono::duration<double>(Clock::now() - start).count());
  j.commands = std::make_unique<CommandPath>(
      ManagedState{j.path, AppState{j.path, std::filesystem::path(j.path).parent_path()}});
  return j;
}

// The time covers starting the shell, opening the file and capturing the whole JSON output, not
// just the SQL. `-bail` stops the shell at the first failing statement.
double run_shell(const std::string& path, const std::string& sql) {
  const auto start = Clock::now();
  auto out = run_capture({"sqlite3", "-bail", "-json", path, sql});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!out) {
    std::fprintf(stderr, "sqlite3 failed: %s\n", out.error().message.c_str());
    std::exit(1);
  }
  benchmark::DoNotOptimize(out->data());
  return seconds;
}

// The library may call this several times while it settles on an iteration count, so the journal
// is reused and each call replaces the stored result.
void measure(benchmark::State& state, const Operation& op, const std::string& label, int days) {
  auto& j = journal(label, days);
  // Warm the page cache for both sides before anything is timed.
  j.commands->call(op.command, op.args);
  run_shell(j.path, op.shell_sql);

  double ours = 0, shell = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string answer = j.commands->call(op.command, op.args);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Only our own time counts as the iteration's time. The shell runs inside the loop, next to
    // our call so that both meet similar machine conditions, but its time is summed separately.
    state.SetIterationTime(seconds);
    ours += seconds;
    bytes = answer.size();
    shell += run_shell(j.path, op.shell_sql);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite3_ms"] = shell / n * 1e3;
  // Both totals cover the same number of iterations, so their ratio equals that of the two means.
  state.counters["ratio"] = ours / shell;
  state.counters["answer_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  g_results[op.command + "/" + label] =
      Measured{op.label, label, ours / n * 1e3, shell / n * 1e3, op.read, days == kTenYearDays};
}

std::string ms_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// Prints every pair and checks the targets; false when one is missed.
bool report() {
  // Starts as true and is only ever lowered, so a benchmark left out by a command-line filter has
  // no result and cannot miss a target.
  bool met = true;
  std::printf("\n%-38s %-10s %11s %11s %7s  %s\n", "operation", "journal", "ours ms", "sqlite3 ms",
              "ratio", "target");
  for (const auto& [name, m] : g_results) {
    std::string target = "-";
    // Other rows show "-" and cannot fail the run. For the search both limits must hold: 90 ms
    // against 25 ms in the shell is under 100 ms but misses the 75 ms that 3x allows.
    if (m.read && m.ten_years) {
      const bool within = m.ours_ms <= 3 * m.shell_ms;
      target = within ? "within 3x: met" : "within 3x: MISSED";
      met = met && within;
      if (m.operation == "entries_get_all_for_search") {
        const bool fast = m.ours_ms < 100;
        target += fast ? "; under 100 ms: met" : "; under 100 ms: MISSED";
        met = met && fast;
        const double ratio = m.ours_ms / m.shell_ms;
        // This row has a stricter limit of its own that leaves `met` alone: a ratio of 2.0 fails
        // the row while the 3x target is still met.
        add_table_row("search read, ten years: back end / sqlite3 shell", ms_text(m.ours_ms),
                      ms_text(m.shell_ms), ratio, "<= 1.0x", ratio <= 1.0);
      }
    }
    std::printf("%-38s %-10s %11.2f %11.2f %7.2f  %s\n", m.operation.c_str(), m.journal.c_str(),
                m.ours_ms, m.shell_ms, m.ours_ms / m.shell_ms, target.c_str());
  }
  return met;
}

}  // namespace
}  // namespace journaling_app::bench

int main(int argc, char** argv) {
  using namespace journaling_app::bench;
  journaling_app::transport::keep_large_blocks_in_heap();  // as the program does
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  // mkdtemp replaces the X's in place, so `dir` holds the real folder name afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  g_dir = dir;

  const std::vector<std::pair<std::string, int>> sizes = {{"ten-years", kTenYearDays},
                                                          {"stress", kStressDays}};
  // Registration only stores the lambdas, which run later, so each captures its operation, label
  // and day count by value; the loop variables are gone by then.
  for (const auto& op : operations())
    for (const auto& [label, days] : sizes)
      benchmark::RegisterBenchmark(
          (op.command + "/" + label).c_str(),
          [op, label, days](benchmark::State& state) { measure(state, op, label, days); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool met = report();
  // Destroys the command paths, with their pools and state, before the folder holding their
  // journal files is removed.
  g_journals.clear();
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, so the exit code still
  // reflects the targets alone.
  std::filesystem::remove_all(g_dir, ec);
  return met ? 0 : 1;
}
