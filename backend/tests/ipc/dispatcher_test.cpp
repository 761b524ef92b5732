/*
 * Tests how a call travels from an Invocation to its single answer, and the worker pool and event
 * bus beside it. The Dispatcher looks up the command's row, checks the arguments and runs the body
 * on a worker, and the answer reaches a resolver that the test waits on. The pool tests cover
 * lost, repeated and queued tasks and full occupancy. The event bus test covers events sent before
 * anyone listens.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ipc/dispatcher.h"
#include "ipc/event_bus.h"
#include "support/recording_resolver.h"

namespace journaling_app::ipc {
namespace {

using testing::RecordingResolver;
using util::Json;

// Holds what a dispatcher needs around a given table. The platform and pool are declared before
// the dispatcher, as members are built in that order and its constructor takes both.
struct Harness {
  explicit Harness(std::span<const CommandSpec> table) : dispatcher(table, pool, platform) {
    // Gives the commands their state up front, so rows that ask for the database path or the app
    // state are not rejected.
    dispatcher.manage(ManagedState{"/tmp/x.sqlite", AppState{"/tmp/x.sqlite", "/tmp"}});
  }
  std::shared_ptr<RecordingResolver> call(const std::string& name, Json args = Json::object()) {
    auto resolver = std::make_shared<RecordingResolver>();
    dispatcher.handle(Invocation{name, std::move(args), resolver});
    // Waits for the answer before returning, so callers can read the resolver at once. A test that
    // needs a call still in progress must use the dispatcher directly.
    EXPECT_TRUE(resolver->wait());
    return resolver;
  }
  platform::Platform platform;
  WorkerPool pool;
  Dispatcher dispatcher;
};

TEST(Dispatch, NamesMatchByteForByte) {
  const std::vector<CommandSpec> table = {
      {"entries_upsert",
       {},
       Given::Nothing,
       AnswerKind::Envelope,
       [](const Call&) { return envelope_ok(); }},
      {"todos_delete",
       {},
       Given::Nothing,
       AnswerKind::Envelope,
       [](const Call&) { return envelope_ok(); }},
  };
  // The harness takes only a span, so the table is a local declared before it and outlives it.
  Harness h(table);
  for (const char* name : {"Entries_upsert", "entries_upsert ", " todos_delete", "todos", ""}) {
    // Wrong case, a space at either end, a part of a name and the empty name all count as unknown.
    auto r = h.call(name, {{"date", "2024-01-01"}});
    EXPECT_FALSE(r->resolved()) << name;
    EXPECT_EQ(r->text(), Dispatcher::unknown_command_message(name));
  }
  EXPECT_TRUE(h.call("entries_upsert")->resolved());
  auto resolver = std::make_shared<RecordingResolver>();
  // At this level an unknown name only gives false and no answer; it is handle that turns it into
  // a rejection.
  EXPECT_FALSE(
      h.dispatcher.dispatch_command(Invocation{"ENTRIES_UPSERT", Json::object(), resolver}));
  EXPECT_EQ(resolver->answers(), 0);
}

TEST(Dispatch, ArgumentsAreCheckedBeforeTheBodyRuns) {
  std::atomic<int> runs{0};
  // One required and four optional arguments, one for each kind of check. The body counts its
  // runs, so a rejected call that still reached it would show.
  const std::vector<CommandSpec> table = {
      {"probe",
       {{"enabled", args::Boolean},
        {"title", args::Text, true},
        {"list", args::TextList, true},
        {"bytes", args::Bytes, true},
        {"changes", args::Any, true}},
       Given::Nothing,
       AnswerKind::Envelope,
       [&](const Call& c) {
         ++runs;
         Json data = {{"enabled", c.boolean("enabled")},
                      {"titlePresent", c.optional_text("title").has_value()},
                      {"bytes", std::vector<std::uint8_t>(c.bytes("bytes").begin(),
                                                          c.bytes("bytes").end())}};
         return envelope_ok(data);
       }},
  };
  Harness h(table);
  struct Case {
    Json args;
    const char* rejection;  // nullptr: accepted
  };
  // A null counts as absent: it is an error for the required key and fine for an optional one.
  // Bytes must lie between 0 and 255, so 256 and -1 are refused, and unknown keys are ignored.
  const Case cases[] = {
      {{{"enabled", "true"}},
       "invalid args `enabled` for command `probe`: invalid type: string "
       "\"true\", expected a boolean"},
      {Json::object(), "command probe missing required key enabled"},
      {{{"enabled", nullptr}}, "command probe missing required key enabled"},
      {{{"enabled", true}, {"list", {"a", 1}}},
       "invalid args `list` for command `probe`: invalid type: number 1, expected a string"},
      {{{"enabled", true}, {"bytes", {1, 256}}},
       "invalid args `bytes` for command `probe`: invalid value: number 256, expected u8"},
      {{{"enabled", true}, {"bytes", {-1}}},
       "invalid args `bytes` for command `probe`: invalid value: number -1, expected u8"},
      // Bytes sent beside the text fit a bytes argument alone.
      {{{"enabled", true}, {"list", Json::binary({1})}},
       "invalid args `list` for command `probe`: invalid type: binary, expected a sequence of "
       "strings"},
      {{{"enabled", true}, {"bytes", Json::binary({0, 255})}}, nullptr},
      {{{"enabled", false}, {"title", nullptr}, {"unknown", 5}}, nullptr},
      {{{"enabled", true}, {"bytes", {0, 255}}, {"changes", nullptr}}, nullptr},
  };
  int accepted = 0;
  for (const auto& c : cases) {
    auto r = h.call("probe", c.args);
    if (c.rejection != nullptr) {
      EXPECT_FALSE(r->resolved()) << c.args;
      EXPECT_EQ(r->text(), c.rejection);
    } else {
      ++accepted;
      EXPECT_TRUE(r->resolved()) << c.args;
      EXPECT_EQ(r->json()["data"]["titlePresent"], false);
    }
  }
  // Exactly one run for each accepted call and none for the rejected ones.
  EXPECT_EQ(runs, accepted);
}

TEST(Dispatch, ABodyMayTakeAnArgumentOutOfItsCall) {
  const std::vector<CommandSpec> table = {
      {"keep",
       {{"changes", args::Any, kOptional}},
       Given::Nothing,
       AnswerKind::Raw,
       [](const Call& c) {
         // Moves the value out of the call, so reading the same key again on the next line gives
         // null.
         Json taken = c.take_value("changes");
         return resolve(Json{{"taken", taken}, {"left", c.value("changes")}});
       }},
  };
  Harness h(table);
  struct Case {
    Json args;
    const char* answer;
  };
  const Case cases[] = {
      {{{"changes", {{{"id", "1"}, {"payload", {{"text", "day"}}}}}}},
       R"({"left":null,"taken":[{"id":"1","payload":{"text":"day"}}]})"},
      {Json::object(), R"({"left":null,"taken":null})"},
      // Arguments that are not an object read as none.
      {Json::array({1, 2}), R"({"left":null,"taken":null})"},
  };
  for (const auto& c : cases) {
    auto r = h.call("keep", c.args);
    EXPECT_TRUE(r->resolved()) << c.args;
    EXPECT_EQ(r->text(), c.answer) << c.args;
  }
}

// A module's type as an argument: a number under "n", counting its reads.
std::atomic<int> g_number_reads{0};
// The error text ends up after the dispatcher's own prefix, which names the argument and the
// command. The counter shows how often a value was read.
Result<int> read_number(const Json& value) {
  ++g_number_reads;
  if (!value.is_number_integer()) return fail("not a whole number");
  return value.get<int>();
}

TEST(Dispatch, ModuleTypesAreReadOnceAndTheBodyTakesTheValue) {
  // The same constant stands in the table row and in the body's lookups, which is how the body
  // gets the value already read instead of reading it again.
  constexpr auto Number = args::read_by<&read_number>();
  const std::vector<CommandSpec> table = {
      {"sum",
       {{"a", Number}, {"b", Number, kOptional}},
       Given::Nothing,
       AnswerKind::Raw,
       [&](const Call& c) {
         const int* b = c.optional_arg(Number, "b");
         return resolve(c.arg(Number, "a") + (b != nullptr ? *b : 100));
       }},
      {"wrong_key",
       {{"a", Number}},
       Given::Nothing,
       AnswerKind::Raw,
       [&](const Call& c) { return resolve(c.arg(Number, "b")); }},
  };
  Harness h(table);
  struct Case {
    Json args;
    int reads;
    bool resolved;
    std::string text;
  };
  const Case cases[] = {
      {{{"a", 2}, {"b", 3}}, 2, true, "5"},
      {{{"a", 2}}, 1, true, "102"},
      {{{"a", 2}, {"b", nullptr}}, 1, true, "102"},
      {{{"a", "2"}}, 1, false, "invalid args `a` for command `sum`: not a whole number"},
  };
  for (const auto& c : cases) {
    // The counter is global, so each case starts it from zero.
    g_number_reads = 0;
    auto r = h.call("sum", c.args);
    // Two reads for two values, and one when b is missing or null, because a null is not handed to
    // the reader.
    EXPECT_EQ(g_number_reads, c.reads) << c.args;
    EXPECT_EQ(r->resolved(), c.resolved) << c.args;
    EXPECT_EQ(r->text(), c.text) << c.args;
  }
  // A body asking for a value its row does not read fails as a body does, with one answer.
  auto r = h.call("wrong_key", {{"a", 1}});
  EXPECT_FALSE(r->resolved());
  EXPECT_EQ(r->answers(), 1);
}

TEST(Dispatch, OnlyRowsThatNameThePlatformReachIt) {
  // Answers whether the body can see the worker pool, which tells a real platform from an empty
  // one.
  auto probe = [](const Call& c) { return resolve(c.platform().workers != nullptr); };
  const std::vector<CommandSpec> table = {
      {"named", {}, Given::Platform, AnswerKind::Raw, probe},
      {"with_state", {}, Given::AppState | Given::Platform, AnswerKind::Raw, probe},
      {"unnamed", {}, Given::Nothing, AnswerKind::Raw, probe},
      {"state_only", {}, Given::DbPath | Given::AppState, AnswerKind::Raw, probe},
  };
  Harness h(table);
  // Set after the dispatcher was built and still seen by it, so the dispatcher refers to this
  // platform and does not copy it.
  h.platform.workers = &h.pool;
  EXPECT_EQ(h.call("named")->text(), "true");
  EXPECT_EQ(h.call("with_state")->text(), "true");
  // A row that does not ask for the platform may still call platform(), but finds no workers in
  // it.
  EXPECT_EQ(h.call("unnamed")->text(), "false");
  EXPECT_EQ(h.call("state_only")->text(), "false");
}

TEST(Dispatch, MissingStateIsRejected) {
  const std::vector<CommandSpec> table = {
      {"needs_db",
       {},
       Given::DbPath,
       AnswerKind::Envelope,
       [](const Call&) { return envelope_ok(); }},
  };
  platform::Platform platform;
  WorkerPool pool;
  // Built by hand because the harness would supply the state that has to be missing here.
  Dispatcher d(table, pool, platform);  // nothing managed yet
  auto r = std::make_shared<RecordingResolver>();
  d.handle(Invocation{"needs_db", Json::object(), r});
  ASSERT_TRUE(r->wait());
  EXPECT_FALSE(r->resolved());
  // The rejection names the state that was not there.
  EXPECT_NE(r->text().find("DbPath"), std::string::npos);
}

TEST(Envelope, KeysAreSorted) {
  EXPECT_EQ(envelope_error(codes::INTERNAL_ERROR, "boom").text,
            R"({"code":"INTERNAL_ERROR","error":"boom","success":false})");
  EXPECT_EQ(envelope_ok().text, R"({"data":null,"success":true})");
  // The sorting reaches into the data as well: z is given first and a comes out first.
  EXPECT_EQ(envelope_ok(Json{{"z", 1}, {"a", 2}}).text, R"({"data":{"a":2,"z":1},"success":true})");
}

TEST(Dispatch, CallsRunConcurrentlyAndMayFinishOutOfOrder) {
  // Declared before the harness, so it outlives the workers that read it.
  std::atomic<bool> release_slow{false};
  const std::vector<CommandSpec> table = {
      {"slow",
       {},
       Given::Nothing,
       AnswerKind::Raw,
       [&](const Call&) {
         while (!release_slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
         return resolve("slow");
       }},
      {"fast", {}, Given::Nothing, AnswerKind::Raw, [](const Call&) { return resolve("fast"); }},
  };
  Harness h(table);
  auto slow = std::make_shared<RecordingResolver>();
  // Goes around the harness's call, which would wait for an answer that cannot come until the flag
  // is set.
  h.dispatcher.handle(Invocation{"slow", Json::object(), slow});
  auto fast = h.call("fast");  // answers while the first call still runs
  // A raw answer is JSON text, so a string keeps its quotes.
  EXPECT_EQ(fast->text(), "\"fast\"");
  EXPECT_EQ(slow->answers(), 0);
  release_slow = true;
  ASSERT_TRUE(slow->wait());
  EXPECT_EQ(slow->text(), "\"slow\"");
}

TEST(Dispatch, ThrowingBodyStillAnswersOnce) {
  // One body throws a standard exception and the other a plain int, so the dispatcher has to catch
  // anything, not just std::exception.
  const std::vector<CommandSpec> table = {
      {"boom_envelope",
       {},
       Given::Nothing,
       AnswerKind::Envelope,
       [](const Call&) -> Reply { throw std::runtime_error("kaput"); }},
      {"boom_raw", {}, Given::Nothing, AnswerKind::Raw, [](const Call&) -> Reply { throw 42; }},
  };
  Harness h(table);
  auto env = h.call("boom_envelope");
  // The answer kind decides the form of the failure: an envelope command resolves with
  // INTERNAL_ERROR, a raw one rejects.
  EXPECT_TRUE(env->resolved());
  EXPECT_EQ(env->json()["code"], "INTERNAL_ERROR");
  EXPECT_EQ(env->json()["success"], false);
  auto raw = h.call("boom_raw");
  EXPECT_FALSE(raw->resolved());
  // Leaves time for a mistaken second answer to arrive before the counts are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(env->answers(), 1);
  EXPECT_EQ(raw->answers(), 1);
}

// A transport whose first answer fails half-way (it throws after being called).
class ThrowingResolver : public Resolver {
 public:
  void resolve(std::string) override { answer(); }
  void reject(std::string) override { answer(); }
  int calls() const { return calls_; }

 private:
  void answer() {
    // Counted before the throw, so a failed attempt is still seen.
    ++calls_;
    throw std::runtime_error("the page is gone");
  }
  std::atomic<int> calls_{0};
};

TEST(Dispatch, TheTransportIsCalledOnceEvenWhenItsAnswerThrows) {
  const std::vector<CommandSpec> table = {
      {"ok", {}, Given::Nothing, AnswerKind::Raw, [](const Call&) { return resolve(1); }},
  };
  platform::Platform platform;
  // Held in an optional so that the test can destroy the pool, and thereby wait for its task,
  // before it looks at the count.
  std::optional<WorkerPool> pool(std::in_place, 1);
  Dispatcher dispatcher(table, *pool, platform);
  auto resolver = std::make_shared<ThrowingResolver>();
  ASSERT_TRUE(dispatcher.dispatch_command(Invocation{"ok", Json::object(), resolver}));
  pool.reset();  // runs the task to its end
  // The catch-all's answer after the throw does not reach the transport a second time.
  EXPECT_EQ(resolver->calls(), 1);
}

TEST(WorkerPool, HasAtLeastEightWorkers) {
  EXPECT_GE(WorkerPool::default_size(), 8u);
}

// Waits up to ten seconds for `done`; a lost task shows as a failure, not a hung test.
template <typename Done>
bool within_ten_seconds(Done done) {
  // Uses the steady clock, which a change of the system time does not move.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so one that already holds returns at once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WorkerPool, EveryTaskRunsOnceWhoeverPostsIt) {
  constexpr int kPosters = 4, kEach = 2000;
  // One counter for each task, 2 * 4 * 2000 = 16000 in all. The first half is for tasks posted
  // from outside, the second for those posted by a worker.
  std::vector<std::atomic<int>> runs(std::size_t{2} * kPosters * kEach);
  std::atomic<int> total{0};
  WorkerPool pool(8);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // Gives each outside task its own slot. For p = 1 and i = 5 it is 2005, and the task
        // posted from inside it gets 8000 + 2005 = 10005.
        const auto n = static_cast<std::size_t>(p) * kEach + static_cast<std::size_t>(i);
        // Half the tasks come from outside, the other half from a worker in the middle of a task.
        pool.post([&, n] {
          // n is captured by value because the loop has moved on by the time the task runs.
          ++runs[n];
          ++total;
          pool.post([&, n] {
            ++runs[runs.size() / 2 + n];
            ++total;
          });
        });
        if (i % 64 == 0) std::this_thread::yield();  // now and then the workers fall asleep
      }
    });
  for (auto& t : posters) t.join();
  // The total alone could hide one lost task behind one that ran twice, so the slots are checked
  // one by one afterwards.
  ASSERT_TRUE(within_ten_seconds([&] { return total == 2 * kPosters * kEach; })) << total;
  // A task run a second time gets a chance to show up before the slots are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (std::size_t n = 0; n < runs.size(); ++n) ASSERT_EQ(runs[n], 1) << n;
}

TEST(WorkerPool, EveryWorkerCanBeBusyAtOnce) {
  // Bodies block on dialogs and the network: a burst of tasks must reach as many workers.
  constexpr int kWorkers = 8;
  WorkerPool pool(kWorkers);
  for (int round = 0; round < 3; ++round) {
    // The tasks refer to these by reference, so a round may end only after all eight have counted
    // themselves in saw_all.
    std::atomic<int> running{0}, saw_all{0};
    for (int i = 0; i < kWorkers; ++i)
      pool.post([&] {
        ++running;
        // Each body holds its worker until all eight are running. With even one worker left
        // asleep, none of them would get past this in time.
        if (within_ten_seconds([&] { return running == kWorkers; })) ++saw_all;
      });
    ASSERT_TRUE(within_ten_seconds([&] { return saw_all == kWorkers; })) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // all asleep again
  }
}

TEST(WorkerPool, QueuedTasksRunBeforeThePoolIsGone) {
  std::atomic<int> ran{0};
  {
    // The inner scope ends the pool's life before the count is read, while the counter outside it
    // outlives the tasks.
    WorkerPool pool(2);
    // These two occupy both workers for a while, so most of the hundred quick tasks are likely
    // still queued when the pool is destroyed. 2 + 100 gives the 102 expected.
    for (int i = 0; i < 2; ++i)
      pool.post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++ran;
      });
    for (int i = 0; i < 100; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 102);
}

TEST(EventBus, HeldEventsReachTheFirstListenerOnceInOrder) {
  EventBus bus;
  std::vector<std::pair<std::string, Json>> delivered;
  // The sink is in place from the start, so what holds the first events back is the lack of a
  // listener.
  bus.set_sink([&](const std::string& n, const Json& p) { delivered.emplace_back(n, p); });

  // The last argument asks the bus to hold the event while nobody listens. Holding counts as
  // success, although nothing is delivered yet.
  EXPECT_TRUE(bus.emit("tavrin-file-opened", "a.tavrin", true));
  EXPECT_TRUE(bus.emit("tavrin-file-opened", "b.tavrin", true));
  bus.emit("quick-journal-access", nullptr);  // not held: nobody listens, dropped
  EXPECT_TRUE(delivered.empty());

  // Delivers the two held events at once, in the order they were sent; the third then goes
  // straight through.
  bus.listen("tavrin-file-opened");
  bus.emit("tavrin-file-opened", "c.tavrin", true);
  bus.listen("tavrin-file-opened");  // a second listener gets no replay
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[0].second, "a.tavrin");
  EXPECT_EQ(delivered[1].second, "b.tavrin");
  EXPECT_EQ(delivered[2].second, "c.tavrin");

  // Listening later does not bring back the dropped event, so the count stays at three.
  bus.listen("quick-journal-access");
  EXPECT_EQ(delivered.size(), 3u);
}

}  // namespace
}  // namespace journaling_app::ipc
