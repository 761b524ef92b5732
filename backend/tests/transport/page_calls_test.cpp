#include "transport/page_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "transport/page_messages.h"

namespace journaling_app::transport {
namespace {

using util::Json;

// The page's thread as a test drives it: posted tasks wait until the test runs them.
class TestThread : public PageThread {
 public:
  // Called from other threads while the test waits in run_next(), so the queue is touched under
  // the mutex alone.
  void post(std::move_only_function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  void large_answer_sent() override { ++large_answers; }

  // Waits for the next posted task and runs it here; false when none came in time.
  bool run_next() {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so a task posted earlier is not missed, and a
    // wake-up without a task goes back to waiting. Ten seconds bounds a test whose answer does not
    // come.
    if (!posted_.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks_.empty(); }))
      return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs without the lock: if it posted another task, it would otherwise block on the
    // mutex this thread already holds.
    lock.unlock();
    task();
    return true;
  }
  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

  int large_answers = 0;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::move_only_function<void()>> tasks_;
};

// What happened to one reply, and on which threads.
struct ReplyLog {
  // Counts and not flags, so that a reply prepared or sent twice shows.
  int prepared = 0, sent = 0;
  bool resolved = false;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes;  // a bytes answer
  std::thread::id prepared_on, sent_on;
};

class LoggingReply : public PageReply {
 public:
  // The reply is handed over and destroyed by its receiver, so the results go to a log that the
  // test owns and that must outlive the sending.
  explicit LoggingReply(ReplyLog& log) : log_(log) {}
  void prepare(bool resolved, std::string text) override {
    ++log_.prepared;
    log_.resolved = resolved;
    log_.text = std::move(text);
    log_.prepared_on = std::this_thread::get_id();
  }
  void prepare_bytes(std::vector<std::uint8_t> bytes) override {
    ++log_.prepared;
    // Bytes have no rejected form: a rejection goes through prepare() as text.
    log_.resolved = true;
    log_.bytes = std::move(bytes);
    log_.prepared_on = std::this_thread::get_id();
  }
  void send() override {
    ++log_.sent;
    log_.sent_on = std::this_thread::get_id();
  }

 private:
  ReplyLog& log_;
};

// Exactly at the limit; as a JSON string it grows by its two quotes.
const std::string kLarge(page_messages::kShareFrom, 'x');

const std::vector<ipc::CommandSpec> kTable = {
    {"echo",
     {{"text", ipc::args::Text}},
     ipc::Given::Nothing,
     ipc::AnswerKind::Raw,
     [](const ipc::Call& c) { return ipc::resolve(Json(c.text("text"))); }},
    {"large",
     {},
     ipc::Given::Nothing,
     ipc::AnswerKind::Raw,
     [](const ipc::Call&) { return ipc::resolve(Json(kLarge)); }},
    // Bytes in, bytes out: `data` reversed, after a check of `key` (two bytes when given).
    {"reverse",
     {{"data", ipc::args::Bytes},
      {"key", ipc::args::Bytes, ipc::kOptional},
      {"names", ipc::args::TextList, ipc::kOptional}},
     ipc::Given::Nothing,
     ipc::AnswerKind::Raw,
     [](const ipc::Call& c) {
       // An optional argument that was left out reads as null, so this is tested first and the
       // length is checked just for a key that was given.
       if (!c.value("key").is_null() && c.bytes("key").size() != 2)
         return ipc::reject("Invalid key length");
       const auto data = c.bytes("data");
       return ipc::resolve_bytes(std::vector<std::uint8_t>(data.rbegin(), data.rend()));
     }},
};

// Order matters here: members are built from top to bottom, so the dispatcher finds its pool and
// platform ready and calls finds the dispatcher, events and thread. They are destroyed in reverse,
// so calls goes before what it refers to.
struct Harness {
  Harness() : dispatcher(kTable, pool, platform), calls(dispatcher, events, thread) {}
  // All replies made here share one log; a test with a second reply gives that one a log of its
  // own.
  std::unique_ptr<PageReply> reply() { return std::make_unique<LoggingReply>(log); }

  platform::Platform platform;
  ipc::WorkerPool pool{2};
  ipc::Dispatcher dispatcher;
  ipc::EventBus events;
  TestThread thread;
  PageCalls calls;
  ReplyLog log;
};

TEST(PageCalls, ACommandIsAnsweredOncePreparedOffThePagesThreadAndSentOnIt) {
  Harness h;
  h.calls.receive(R"({"cmd":"echo","args":{"text":"caf\u00e9"}})", h.reply());
  // Returns once the worker has prepared the reply and posted the sending, so the checks below
  // need no waiting of their own.
  ASSERT_TRUE(h.thread.run_next());
  EXPECT_EQ(h.log.prepared, 1);
  EXPECT_EQ(h.log.sent, 1);
  EXPECT_TRUE(h.log.resolved);
  EXPECT_EQ(h.log.text, "\"caf\xC3\xA9\"");
  EXPECT_NE(h.log.prepared_on, std::this_thread::get_id());
  EXPECT_EQ(h.log.sent_on, std::this_thread::get_id());
  EXPECT_EQ(h.thread.pending(), 0u);
  EXPECT_EQ(h.thread.large_answers, 0);
}

TEST(PageCalls, RejectionsReachThePageAsTheirText) {
  // The last message has no "cmd" at all and is treated as a command with an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"cmd":"nothing_such"})", ipc::Dispatcher::unknown_command_message("nothing_such")},
      {R"({"cmd":"echo","args":{}})", "command echo missing required key text"},
      {R"({"args":{}})", ipc::Dispatcher::unknown_command_message("")},
  };
  for (const auto& [message, want] : cases) {
    Harness h;
    h.calls.receive(message, h.reply());
    // These messages were readable, so their rejections take the same way through the page's
    // thread as a result does.
    ASSERT_TRUE(h.thread.run_next()) << message;
    EXPECT_FALSE(h.log.resolved) << message;
    EXPECT_EQ(h.log.text, want);
    EXPECT_EQ(h.log.sent, 1);
  }
}

TEST(PageCalls, AnUnreadableMessageIsRejectedAtOnce) {
  // Nothing at all, broken JSON, valid JSON that is no object, and an object cut short get the
  // same answer.
  for (const char* message : {"", "not json", "[1,2]", "\"text\"", "{\"cmd\":"}) {
    Harness h;
    h.calls.receive(message, h.reply());
    EXPECT_EQ(h.log.sent, 1) << message;  // without a trip through the page's thread
    EXPECT_FALSE(h.log.resolved);
    EXPECT_EQ(h.log.text, "the bridge takes a JSON object");
    EXPECT_EQ(h.thread.pending(), 0u);
  }
}

TEST(PageCalls, ListeningAnswersNullAtOnceAndReachesTheEventBus) {
  Harness h;
  std::vector<std::string> delivered;
  h.events.set_sink([&](const std::string& name, const Json&) { delivered.push_back(name); });
  // Nobody listens yet, so the event is held; it is delivered during the listen call below,
  // without a second emit.
  ASSERT_TRUE(h.events.emit("held-event", Json::object(), /*hold=*/true));

  h.calls.receive(R"({"listen":"held-event"})", h.reply());
  EXPECT_EQ(h.log.sent, 1);
  EXPECT_TRUE(h.log.resolved);
  EXPECT_EQ(h.log.text, "null");
  EXPECT_TRUE(h.events.is_listened("held-event"));
  EXPECT_EQ(delivered, std::vector<std::string>{"held-event"});

  // A separate log, because the harness's already holds the answer to the first message.
  ReplyLog unlisten;
  h.calls.receive(R"({"unlisten":"held-event"})", std::make_unique<LoggingReply>(unlisten));
  EXPECT_EQ(unlisten.text, "null");
  EXPECT_FALSE(h.events.is_listened("held-event"));
  EXPECT_EQ(h.thread.pending(), 0u);
}

TEST(PageCalls, OnlyTheFirstCommandIsReportedAndNotASubscription) {
  Harness h;
  std::vector<std::string> seen;
  h.calls.on_first_command([&](const std::string& command) { seen.push_back(command); });
  // A subscription comes first and must not use up the single report.
  h.calls.receive(R"({"listen":"x"})", h.reply());
  for (const char* text : {"one", "two"}) {
    ReplyLog log;
    h.calls.receive(R"({"cmd":"echo","args":{"text":")" + std::string(text) + "\"}}",
                    std::make_unique<LoggingReply>(log));
    // The log lives in the loop's body, so the sending that writes to it has to run before the
    // body ends.
    ASSERT_TRUE(h.thread.run_next());
  }
  EXPECT_EQ(seen, std::vector<std::string>{"echo"});
}

TEST(PageCalls, ALargeAnswerIsReportedOnceSent) {
  Harness h;
  h.calls.receive(R"({"cmd":"large"})", h.reply());
  ASSERT_TRUE(h.thread.run_next());
  EXPECT_EQ(h.log.sent, 1);
  // The kShareFrom letters and the two quotes around them.
  EXPECT_EQ(h.log.text.size(), kLarge.size() + 2);
  EXPECT_EQ(h.thread.large_answers, 1);
}

// Neighbouring bytes differ, so a reversed answer cannot pass for the data as sent.
std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  return bytes;
}

TEST(PageCalls, BytesBesideTheTextAreArgumentsAndABytesAnswerGoesBackAsBytes) {
  const auto data = counting(page_messages::kShareFrom + 3);
  Harness h;
  // The command's arguments are gathered from both places: names from the text, data and key from
  // the bytes beside it.
  h.calls.receive_with_bytes(R"({"cmd":"reverse","args":{"names":["a"]}})",
                             {{"data", data}, {"key", {1, 2}}}, h.reply());
  ASSERT_TRUE(h.thread.run_next());
  EXPECT_EQ(h.log.prepared, 1);
  EXPECT_EQ(h.log.sent, 1);
  EXPECT_TRUE(h.log.resolved);
  ASSERT_TRUE(h.log.bytes);
  EXPECT_EQ(*h.log.bytes, std::vector<std::uint8_t>(data.rbegin(), data.rend()));
  EXPECT_NE(h.log.prepared_on, std::this_thread::get_id());
  // A bytes answer counts as large by its size just as a text does; this one is 3 bytes over the
  // limit.
  EXPECT_EQ(h.thread.large_answers, 1);
}

TEST(PageCalls, TheTextAloneSendsAndGetsBytesAsArraysOfNumbers) {
  Harness h;
  // The same command without bytes beside the text takes arrays of numbers and answers in kind: 0,
  // 9, 255 comes back as [255,9,0].
  h.calls.receive(R"({"cmd":"reverse","args":{"data":[0, 9,255],"key":[1,2]}})", h.reply());
  ASSERT_TRUE(h.thread.run_next());
  EXPECT_TRUE(h.log.resolved);
  EXPECT_FALSE(h.log.bytes);
  EXPECT_EQ(h.log.text, "[255,9,0]");
}

TEST(PageCalls, ACallWithBytesIsRejectedAsAnyOther) {
  struct Case {
    std::string text;
    std::vector<BytesArgument> bytes;
    std::string rejection;
  };
  // The first text has no "args" and still reaches the command's own check. In the third, data
  // comes from the text while names comes as bytes, which do not pass for a list of strings, so
  // the message calls them binary.
  const Case cases[] = {
      // The command's own failure, its argument checks, a name that is no command.
      {R"({"cmd":"reverse"})", {{"data", {1}}, {"key", {1, 2, 3}}}, "Invalid key length"},
      {R"({"cmd":"reverse","args":{}})",
       {{"key", {1, 2}}},
       "command reverse missing required key data"},
      {R"({"cmd":"reverse","args":{"data":[1]}})",
       {{"names", {1}}},
       "invalid args `names` for command `reverse`: invalid type: binary, expected a sequence of "
       "strings"},
      {R"({"cmd":"nothing_such"})",
       {{"data", {1}}},
       ipc::Dispatcher::unknown_command_message("nothing_such")},
  };
  for (const auto& c : cases) {
    Harness h;
    h.calls.receive_with_bytes(c.text, c.bytes, h.reply());
    ASSERT_TRUE(h.thread.run_next()) << c.text;
    EXPECT_FALSE(h.log.resolved) << c.text;
    EXPECT_FALSE(h.log.bytes) << c.text;
    EXPECT_EQ(h.log.text, c.rejection);
  }
  // Text that is not a command's object is refused before any command runs.
  for (const char* text : {"[1]", R"({"cmd":"reverse","args":[1]})"}) {
    Harness h;
    h.calls.receive_with_bytes(text, {{"data", {1}}}, h.reply());
    // Already sent when receive_with_bytes() returns, with no task left on the page's thread.
    EXPECT_EQ(h.log.sent, 1) << text;
    EXPECT_FALSE(h.log.resolved) << text;
    EXPECT_EQ(h.thread.pending(), 0u);
  }
}

TEST(PageCalls, ATextAnswerToACallWithBytesStaysText) {
  Harness h;
  // The form of the answer follows what the command resolved with, not how the call came in. Echo
  // does not declare "unused", and the extra bytes do not make the call fail.
  h.calls.receive_with_bytes(R"({"cmd":"echo","args":{"text":"hi"}})", {{"unused", {1}}},
                             h.reply());
  ASSERT_TRUE(h.thread.run_next());
  EXPECT_TRUE(h.log.resolved);
  EXPECT_FALSE(h.log.bytes);
  EXPECT_EQ(h.log.text, "\"hi\"");
}

TEST(PageAnswer, LargeAnswersGoInASealedFileSmallOnesInline) {
  const std::string small(page_messages::kShareFrom - 1, 'a');
  const PageAnswer inline_answer = page_answer(true, small);
  EXPECT_TRUE(inline_answer.resolved);
  EXPECT_FALSE(inline_answer.shared);
  // Inline text ends with a zero byte that is not part of the answer.
  EXPECT_EQ(inline_answer.inline_text.bytes, small + '\0');

  // The added character takes two bytes in UTF-8 but one unit in UTF-16. The shared text is wide,
  // so its length is small.size() + 1 units, which is exactly kShareFrom.
  const PageAnswer shared = page_answer(false, small + "\xC3\xA9");
  EXPECT_FALSE(shared.resolved);
  ASSERT_TRUE(shared.shared);
  EXPECT_TRUE(shared.shared->wide());
  EXPECT_EQ(shared.shared->units(), small.size() + 1);
  EXPECT_TRUE(shared.inline_text.bytes.empty());
}

TEST(EventScript, NameAndPayloadGoAsJsonLiterals) {
  // The name becomes a quoted literal with its quotes and line break escaped, since a raw line
  // break would end the script's string early; the payload stands as an object literal. The typeof
  // test makes the script do nothing on a page that has not defined the function.
  EXPECT_EQ(event_script("say \"hi\"\n", Json{{"path", "a\\b"}}),
            "if (typeof window.__tavrinEvent === 'function') "
            "window.__tavrinEvent(\"say \\\"hi\\\"\\n\", {\"path\":\"a\\\\b\"});");
}

}  // namespace
}  // namespace journaling_app::transport
