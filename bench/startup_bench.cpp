// Start-up of the program beside the limit for this design, a bare WebKitGTK window loading a
// trivial page, both measured in the same run on the same display: the time from process start to
// the page's first command (and to the page's load), and the resident memory of the whole process
// tree (UI, web and network processes) once idle. Printed as ratios program / bare window.
//
// Usage: startup_bench [--runs N] [--idle-ms MS] [--app PATH] [--bare PATH] [--steps]
//   --steps also prints the median time of every traced step of both programs.
// Needs an X display (scripts/bench runs it under scripts/with-desktop).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "table.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  std::optional<double> page_loaded_ms;
  std::optional<double> first_command_ms;
  double pss_mib = 0;
  double rss_mib = 0;
  // Every traced step, ms since the start, by the step's name: lines timed as they arrive, the
  // page's own steps ("NAME @MS") MS before their line arrived.
  std::map<std::string, double> steps;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process and every descendant, by parent links in /proc.
std::vector<pid_t> process_tree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> links;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    links.emplace_back(std::stoi(name), parent);
  }
  std::vector<pid_t> tree = {root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, parent] : links)
      if (parent == tree[i]) tree.push_back(pid);
  return tree;
}

// kB of the first line of `file` that starts with `field`.
long field_kb(const fs::path& file, const std::string& field) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  return 0;
}

void measure_memory(pid_t root, Sample& sample) {
  long pss = 0, rss = 0;
  for (pid_t pid : process_tree(root)) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    pss += field_kb(proc / "smaps_rollup", "Pss:");
    rss += field_kb(proc / "status", "VmRSS:");
  }
  sample.pss_mib = static_cast<double>(pss) / 1024.0;
  sample.rss_mib = static_cast<double>(rss) / 1024.0;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One start of `program` with its own home folder; nullopt when it did not start.
std::optional<Sample> run_once(const std::string& program, const fs::path& home, int idle_ms) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("HOME=") || entry.starts_with("XDG_")) continue;
    env.push_back(entry);
  }
  for (const char* dir : {"data", "config", "cache", "runtime"}) fs::create_directories(home / dir);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
  env.push_back("TAVRIN_STARTUP_TRACE=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The toolkits' warnings (accessibility bus and the like) would bury the table.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const auto start = Clock::now();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
    close(out[0]);
    return std::nullopt;
  }

  Sample sample;
  std::string buffer;
  // Wait for the first command; a page that sends none is given a few seconds after its load.
  const auto deadline = start + std::chrono::seconds(60);
  std::optional<Clock::time_point> loaded_at;
  auto done = [&] {
    if (!loaded_at) return false;
    return sample.first_command_ms.has_value() ||
           Clock::now() - *loaded_at > std::chrono::seconds(5);
  };
  // Lines that come while the process idles are still read: the page's timeline comes then.
  std::optional<Clock::time_point> idle_until;
  while (Clock::now() < (idle_until ? *idle_until : deadline)) {
    if (!idle_until && done()) {
      if (!sample.page_loaded_ms && !sample.first_command_ms) break;
      idle_until = Clock::now() + std::chrono::milliseconds(idle_ms);
    }
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) {
      if (idle_until) std::this_thread::sleep_until(*idle_until);
      break;
    }
    const double at = ms_since(start);
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
      const std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (line == "startup: page-loaded" && !sample.page_loaded_ms) {
        sample.page_loaded_ms = at;
        loaded_at = Clock::now();
      }
      if (line.starts_with("startup: first-command") && !sample.first_command_ms)
        sample.first_command_ms = at;
      if (!line.starts_with("startup: ")) continue;
      std::string step = line.substr(9);
      double step_at = at;
      if (const auto mark = step.rfind(" @"); mark != std::string::npos) {
        step_at = at - std::strtod(step.c_str() + mark + 2, nullptr);
        step.resize(mark);
      }
      sample.steps.emplace(step, step_at);
    }
  }
  if (sample.page_loaded_ms || sample.first_command_ms) measure_memory(pid, sample);
  stop(pid);
  close(out[0]);
  if (!sample.page_loaded_ms) {
    std::fprintf(stderr, "%s did not load its page\n", program.c_str());
    return std::nullopt;
  }
  return sample;
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

template <typename F>
std::optional<double> median_of(const std::vector<Sample>& samples, F field) {
  std::vector<double> values;
  for (const auto& s : samples)
    if (auto v = field(s)) values.push_back(*v);
  return values.size() == samples.size() ? median(values) : std::nullopt;
}

std::string cell(std::optional<double> value) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", *value);
  return text;
}

std::string ratio(std::optional<double> app, std::optional<double> bare) {
  if (!app || !bare || *bare <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *app / *bare);
  return text;
}

// Each traced step's median time, in the order of the medians; a step some runs lacked is marked.
void print_steps(const char* program, const std::vector<Sample>& samples) {
  std::map<std::string, std::vector<double>> times;
  for (const auto& s : samples)
    for (const auto& [step, at] : s.steps) times[step].push_back(at);
  std::vector<std::pair<double, std::string>> order;
  for (auto& [step, values] : times) {
    const bool all = values.size() == samples.size();
    order.emplace_back(*median(values), step + (all ? "" : " (not in every run)"));
  }
  std::sort(order.begin(), order.end());
  std::printf("\nsteps of %s, median ms since the process started:\n", program);
  for (const auto& [at, step] : order) std::printf("%8.1f  %s\n", at, step.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int idle_ms = 3000;
  std::string app = TAVRIN_APP_PATH;
  std::string bare = TAVRIN_BARE_PATH;
  bool show_steps = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--steps") {
      show_steps = true;
      continue;
    }
    if (i + 1 == argc) break;
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--idle-ms") idle_ms = std::max(0, std::atoi(argv[i + 1]));
    if (flag == "--app") app = argv[i + 1];
    if (flag == "--bare") bare = argv[i + 1];
    ++i;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "startup_bench needs an X display (run it under scripts/with-desktop)\n");
    return 1;
  }

  char pattern[] = "/tmp/tavrin-startup-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  std::vector<Sample> app_samples, bare_samples;
  bool failed = false;
  // One warm-up start each (creates the journal and WebKit's folders), then alternate the two so
  // that both see the same machine load.
  for (int i = 0; i <= runs && !failed; ++i) {
    auto a = run_once(app, root / "app", idle_ms);
    auto b = run_once(bare, root / "bare", idle_ms);
    failed = !a || !b;
    if (i == 0 || failed) continue;
    app_samples.push_back(*a);
    bare_samples.push_back(*b);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (failed) return 1;

  auto loaded = [](const Sample& s) { return s.page_loaded_ms; };
  auto command = [](const Sample& s) { return s.first_command_ms; };
  auto pss = [](const Sample& s) { return std::optional<double>(s.pss_mib); };
  auto rss = [](const Sample& s) { return std::optional<double>(s.rss_mib); };
  struct Row {
    const char* name;
    std::optional<double> app, bare;
  } rows[] = {
      {"start to first command (ms)", median_of(app_samples, command),
       median_of(bare_samples, command)},
      {"start to page loaded (ms)", median_of(app_samples, loaded),
       median_of(bare_samples, loaded)},
      {"resident memory idle, PSS (MiB)", median_of(app_samples, pss),
       median_of(bare_samples, pss)},
      {"resident memory idle, RSS sum (MiB)", median_of(app_samples, rss),
       median_of(bare_samples, rss)},
  };
  std::printf("start-up, median of %d runs; limit: a bare WebKitGTK window with a trivial page\n",
              runs);
  std::printf("%-38s %10s %10s %8s\n", "", "tavrin", "bare", "ratio");
  for (const auto& row : rows)
    std::printf("%-38s %10s %10s %8s\n", row.name, cell(row.app).c_str(), cell(row.bare).c_str(),
                ratio(row.app, row.bare).c_str());
  if (!median_of(app_samples, command))
    std::printf("(the page sent no command at start-up in at least one run)\n");
  if (show_steps) {
    print_steps("tavrin", app_samples);
    print_steps("bare window", bare_samples);
  }

  // The targets: start-up within 1.1x of the bare window, idle memory within 1.2x.
  bool met = true;
  auto target = [&](const char* measure, const Row& row, const char* unit, double limit) {
    const bool ok = row.app && row.bare && *row.bare > 0 && *row.app / *row.bare <= limit;
    met = met && ok;
    char target_text[16];
    std::snprintf(target_text, sizeof target_text, "<= %.1fx", limit);
    journaling_app::bench::add_table_row(
        measure, cell(row.app) + unit, cell(row.bare) + unit + " bare",
        row.app && row.bare && *row.bare > 0 ? *row.app / *row.bare : 0, target_text, ok);
  };
  target("start to first command / bare window", rows[0], " ms", 1.1);
  target("idle memory, PSS / bare window", rows[2], " MiB", 1.2);
  return met ? 0 : 1;
}
