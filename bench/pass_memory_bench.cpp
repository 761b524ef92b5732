// The back end's memory for the steps of one sync pass that carry the batch, against the batch's
// size: sealing it, writing it as a cloud record, listing the zone, reading the record back and
// opening it, each as the page calls it (the message text with its bytes beside it in, through the
// page's calls, the real command table, dispatcher and bridge over a cloud folder, to the answer
// out). Each step runs in a fresh
// child process whose peak resident memory above its state before the message is the step's
// cost; the pass holds at most its largest step's. Prints each cost over the batch's size (the
// factor) for batches of 4, 16 and 32 MiB (the largest a record holds), and checks the target:
// memory stays proportional to the batch, the factor at 32 MiB within 1.25x of that at 4 MiB.
// Results go to standard error: standard output takes the bridge's log lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cloud_bridge/cloud_service.h"
#include "command_path.h"
#include "table.h"
#include "util/crypto.h"
#include "util/json.h"
#include "util/uuid.h"

namespace journaling_app::bench {
namespace {

using util::Json;

constexpr double kTarget = 1.25;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kBatchMiB[] = {4, 16, cloud_bridge::kMaxRecordPayloadBytes / kMiB};

constexpr std::uint64_t kSealOverhead = util::kNonceBytes + util::kTagBytes;

const Json kZone = {{"identifier", "iCloud.com.tavrin.journal"},
                    {"options", {{"zoneName", "PassZone"}}}};

// A field of /proc/self/status, in KiB.
std::uint64_t status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field + ":"))
      return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
  return 0;
}

std::vector<std::uint8_t> random_data(std::uint64_t size) {
  std::vector<std::uint8_t> bytes(size);
  util::random_bytes(bytes.data(), bytes.size());
  return bytes;
}

std::string artifact_id(std::uint64_t batch) {
  return "bench-" + std::to_string(batch) + ".tavrin.sync.enc";
}

std::vector<std::uint8_t> key() {
  return std::vector<std::uint8_t>(32, 7);
}

// A message as the page sends it: {"cmd", "args"}, with bytes arguments beside the text.
using Bytes = std::vector<transport::BytesArgument>;
struct Message {
  std::string text;
  std::optional<Bytes> bytes;
};

std::string message(const std::string& command, const std::string& args_text) {
  return R"({"cmd":")" + command + R"(","args":)" + args_text + "}";
}

// One step: what it needs made before it is measured (the page's own data), and then the message
// it sends, made inside the measured span since the back end receives and holds it.
struct Step {
  std::string name;
  std::function<std::vector<std::uint8_t>(std::uint64_t batch)> before;
  std::function<Message(std::uint64_t batch, const std::vector<std::uint8_t>& data)> text;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> kSteps = {
      {"seal (encrypt_data)",
       [](std::uint64_t batch) { return random_data(batch - kSealOverhead); },
       [](std::uint64_t, const std::vector<std::uint8_t>& data) {
         return Message{message("encrypt_data", "{}"), Bytes{{"data", data}, {"key", key()}}};
       }},
      {"write (cloudkit_write_artifact)", [](std::uint64_t batch) { return random_data(batch); },
       [](std::uint64_t batch, const std::vector<std::uint8_t>& data) {
         return Message{message("cloudkit_write_artifact", R"({"target":)" + util::dump(kZone) +
                                                               R"(,"metadata":{"artifactId":")" +
                                                               artifact_id(batch) + R"("}})"),
                        Bytes{{"payload", data}}};
       }},
      {"list (cloudkit_list_artifacts)", [](std::uint64_t) { return std::vector<std::uint8_t>{}; },
       [](std::uint64_t, const std::vector<std::uint8_t>&) {
         return Message{
             message("cloudkit_list_artifacts", R"({"target":)" + util::dump(kZone) + "}"), {}};
       }},
      {"read (cloudkit_read_artifact)", [](std::uint64_t) { return std::vector<std::uint8_t>{}; },
       [](std::uint64_t batch, const std::vector<std::uint8_t>&) {
         // With bytes beside it (none), as the page sends a command that answers bytes.
         return Message{message("cloudkit_read_artifact", R"({"target":)" + util::dump(kZone) +
                                                              R"(,"artifactId":")" +
                                                              artifact_id(batch) + R"("})"),
                        Bytes{}};
       }},
      {"open (decrypt_data)",
       [](std::uint64_t batch) {
         auto sealed = util::seal(key(), random_data(batch - kSealOverhead));
         if (!sealed) std::exit(1);
         return std::move(*sealed);
       },
       [](std::uint64_t, const std::vector<std::uint8_t>& data) {
         return Message{message("decrypt_data", "{}"),
                        Bytes{{"encryptedData", data}, {"key", key()}}};
       }},
  };
  return kSteps;
}

// Runs the step in a child process; its peak above its state before the message, in bytes.
std::uint64_t measure(const Step& step, std::uint64_t batch, const std::string& data_dir) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    CommandPath path(ManagedState{std::nullopt, AppState{data_dir + "/journal.sqlite", data_dir}});
    path.call_page(message("cloudkit_ensure_target", R"({"target":)" + util::dump(kZone) + "}"));
    const std::vector<std::uint8_t> data = step.before(batch);
    // The peak starts again from here ("5": reset the high-water mark to the current size).
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t base = status_kib("VmRSS");
    {
      Message sent = step.text(batch, data);
      if (path.call_page(sent.text, std::move(sent.bytes)) == 0) std::_Exit(1);
    }
    const std::uint64_t peak = status_kib("VmHWM");
    const std::uint64_t grown = (peak > base ? peak - base : 0) * 1024;
    if (::write(fds[1], &grown, sizeof grown) != sizeof grown) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(fds[1]);
  std::uint64_t grown = 0;
  const bool read = ::read(fds[0], &grown, sizeof grown) == sizeof grown;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s of %llu MiB failed\n", step.name.c_str(),
                 static_cast<unsigned long long>(batch / kMiB));
    std::exit(1);
  }
  return grown;
}

}  // namespace
}  // namespace journaling_app::bench

int main() {
  using namespace journaling_app::bench;
  std::string dir = (std::filesystem::temp_directory_path() / "tavrin-pass-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  ::setenv("TAVRIN_CLOUD_DIR", (dir + "/cloud").c_str(), 1);  // before any bridge's first use
  // The bridge logs each read on standard output; the results go to standard error instead.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0) return 1;

  std::fprintf(stderr, "%-34s", "peak above idle / batch");
  for (auto mib : kBatchMiB)
    std::fprintf(stderr, "%9llu MiB", static_cast<unsigned long long>(mib));
  std::fprintf(stderr, "\n");
  std::map<std::uint64_t, double> pass_factor;  // by batch MiB: the largest step's
  for (const Step& step : steps()) {
    std::fprintf(stderr, "%-34s", step.name.c_str());
    for (auto mib : kBatchMiB) {
      const std::uint64_t batch = mib * kMiB;
      const double factor =
          static_cast<double>(measure(step, batch, dir)) / static_cast<double>(batch);
      pass_factor[mib] = std::max(pass_factor[mib], factor);
      std::fprintf(stderr, "%12.2fx", factor);
    }
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "%-34s", "one pass (its largest step)");
  for (auto mib : kBatchMiB) std::fprintf(stderr, "%12.2fx", pass_factor[mib]);
  std::fprintf(stderr, "\n");

  const double small = pass_factor[kBatchMiB[0]];
  const double large = pass_factor[kBatchMiB[std::size(kBatchMiB) - 1]];
  const double ratio = large / small;
  const bool met = ratio <= kTarget;
  char value[32], limit[32];
  std::snprintf(value, sizeof value, "%.2fx", large);
  std::snprintf(limit, sizeof limit, "%.2fx", small);
  std::fprintf(stderr, "factor at 32 MiB is %.2fx that at 4 MiB: within %.2fx: %s\n", ratio,
               kTarget, met ? "met" : "MISSED");
  add_table_row("back end's memory for one pass / batch: 32 MiB against 4 MiB", value, limit, ratio,
                "<= 1.25x", met);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return met ? 0 : 1;
}
