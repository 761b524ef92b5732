// The back end's own time for one command on a journal file: the program's command path
// (dispatcher, worker pool, body) up to the answer's finished text, without the shell or the page.
//   command_time JOURNAL COMMAND [RUNS]
// Prints the median of RUNS calls (default 5) in milliseconds, after one untimed call that warms
// the page cache. The search and Explore benchmark runs it beside the page's own timings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_path.h"
#include "transport/allocator.h"

int main(int argc, char** argv) {
  using namespace journaling_app;
  if (argc < 3) {
    std::fprintf(stderr, "usage: command_time JOURNAL COMMAND [RUNS]\n");
    return 2;
  }
  transport::keep_large_blocks_in_heap();  // as the program does
  const std::string command = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

  const std::string path = argv[1];
  bench::CommandPath commands(
      ManagedState{path, AppState{path, std::filesystem::path(path).parent_path()}});
  auto call = [&] {
    const auto start = std::chrono::steady_clock::now();
    commands.call(command, util::Json::object());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  call();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(call());
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
  return 0;
}
