// One AI prompt through the real command path (dispatcher, keychain read, request built, libcurl,
// answer parsed, envelope) beside a bare libcurl POST of the same bytes to the same loopback
// provider, in the same run. Checks the target: ours at most 1 ms above the bare POST. A ratio
// would say little here: a loopback POST takes a fraction of a millisecond, so it would measure
// the JSON building around it, not anything a user waits for against a real provider. Also shows
// the relay called directly, which tells the module's share of the overhead from the command
// layer's hand-over to a worker and back.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/relay.h"
#include "command_path.h"
#include "platform/keychain.h"
#include "table.h"

namespace journaling_app::bench {
namespace {

using Clock = std::chrono::steady_clock;
using util::Json;

constexpr double kOverheadTargetMs = 1.0;
constexpr std::string_view kKey = "sk-bench-0123456789abcdef0123456789abcdef";

class MemoryKeychain : public platform::Keychain {
 public:
  Result<void> set(std::string_view, std::string_view, std::string_view value) override {
    std::lock_guard lock(mutex_);
    value_ = std::string(value);
    return ok();
  }
  Result<std::string> get(std::string_view, std::string_view) override {
    std::lock_guard lock(mutex_);
    return value_;
  }
  Result<void> remove(std::string_view, std::string_view) override { return ok(); }

 private:
  std::mutex mutex_;
  std::string value_;
};

// A provider on 127.0.0.1 that answers every POST with one chat completion and keeps the last
// request, so the bare POST can send exactly what the relay sent.
class LoopbackProvider {
 public:
  LoopbackProvider() {
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        last_ = request;
      }
      // One body that holds the answer path of every style.
      response.set_content(
          R"({"candidates":[{"content":{"parts":[{"text":"A tidier paragraph."}]}}],)"
          R"("choices":[{"message":{"content":"A tidier paragraph."}}],)"
          R"("content":[{"text":"A tidier paragraph."}]})",
          "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackProvider() {
    server_.stop();
    thread_.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  httplib::Request last() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  httplib::Request last_;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The least a client can do for the same request: one handle, the same headers and body.
std::string bare_post(const std::string& url, curl_slist* headers, const std::string& body) {
  CURL* handle = curl_easy_init();
  std::string answer;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  const CURLcode rc = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  if (rc != CURLE_OK) {
    std::fprintf(stderr, "bare POST failed: %s\n", curl_easy_strerror(rc));
    std::exit(1);
  }
  return answer;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Measured {
  double ours_ms = 0, relay_ms = 0, bare_ms = 0;
};
std::map<std::string, Measured> g_results;

// Each iteration times ours, the relay alone and the bare POST back to back, so all see the same
// machine state; medians keep a stray scheduling delay on a shared machine out of the ratio.
void compare(benchmark::State& state, const std::string& provider_name) {
  MemoryKeychain keychain;
  (void)keychain.set(ai::kKeychainService, ai::kKeychainAccount, kKey);
  platform::Platform platform;
  platform.keychain = &keychain;
  CommandPath commands(ManagedState{}, platform);
  LoopbackProvider provider;
  const Json args = {{"prompt", std::string(2000, 'w')},
                     {"provider", provider_name},
                     {"baseUrl", provider.base_url()},
                     {"model", "bench-model"}};

  commands.call("ai_execute_prompt", args);
  const httplib::Request sent = provider.last();
  const std::string url = provider.base_url() + sent.target;
  curl_slist* headers = nullptr;
  for (const char* name : {"Authorization", "x-api-key", "anthropic-version", "Content-Type"})
    if (sent.has_header(name))
      headers = curl_slist_append(headers,
                                  (std::string(name) + ": " + sent.get_header_value(name)).c_str());
  headers = curl_slist_append(headers, "Expect:");
  bare_post(url, headers, sent.body);

  const ai::PromptRequest request{args["prompt"], args["provider"], args["model"],
                                  provider.base_url()};
  // The three ways take turns at going first, so none gains from the state the others leave.
  std::vector<double> ours, relay, bare;
  const auto timed = [&](int way) {
    const auto start = Clock::now();
    if (way == 0) benchmark::DoNotOptimize(commands.call("ai_execute_prompt", args));
    if (way == 1 && !ai::execute_prompt(&keychain, request)) std::exit(1);
    if (way == 2) benchmark::DoNotOptimize(bare_post(url, headers, sent.body));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    (way == 0 ? ours : way == 1 ? relay : bare).push_back(ms);
    return ms;
  };
  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const int way = (turn + k) % 3;
      const double ms = timed(way);
      if (way == 0) state.SetIterationTime(ms / 1e3);
    }
    ++turn;
  }
  curl_slist_free_all(headers);
  const Measured m{median(ours), median(relay), median(bare)};
  state.counters["bare_ms"] = m.bare_ms;
  state.counters["overhead_ms"] = m.ours_ms - m.bare_ms;
  g_results[provider_name] = m;
}

bool report() {
  std::printf("\n%-26s %8s %9s %8s %12s  %s\n", "ai_execute_prompt (median)", "ours ms", "relay ms",
              "bare ms", "overhead ms", "target");
  double worst = 0;
  for (const auto& [name, m] : g_results) {
    const double overhead = m.ours_ms - m.bare_ms;
    worst = std::max(worst, overhead);
    std::printf("%-26s %8.3f %9.3f %8.3f %12.3f  %s\n", name.c_str(), m.ours_ms, m.relay_ms,
                m.bare_ms, overhead,
                overhead <= kOverheadTargetMs ? "at most 1 ms: met" : "at most 1 ms: MISSED");
  }
  std::printf("relay ms: the module called on this thread, without the dispatcher's hand-over\n");
  // The summary's row: the largest overhead of the three request styles.
  const bool met = worst <= kOverheadTargetMs;
  char value[32];
  std::snprintf(value, sizeof value, "%.3f ms", worst);
  add_table_row("AI prompt: overhead over a bare POST (worst style)", value, "1 ms",
                worst / kOverheadTargetMs, "<= 1 ms", met);
  return met;
}

}  // namespace
}  // namespace journaling_app::bench

int main(int argc, char** argv) {
  using namespace journaling_app::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  for (const char* provider : {"openai", "claude", "gemini"})
    benchmark::RegisterBenchmark((std::string("ai_execute_prompt/") + provider).c_str(),
                                 [provider](benchmark::State& state) { compare(state, provider); })
        ->UseManualTime()
        ->Iterations(400)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return report() ? 0 : 1;
}
