/*
 * Turns each message from the page into a subscription change or a dispatcher invocation, and
 * brings its reply back. Malformed messages and subscriptions are answered on the spot. A
 * command's reply moves into a resolver, which prepares the answer on the answering thread and
 * posts only the sending to the page's thread. The reply has one owner at a time, and whoever
 * holds it must see it answered.
 */
#include "transport/page_calls.h"

#include <utility>

#include "transport/page_messages.h"

namespace journaling_app::transport {

namespace {

// The dispatcher's side of a reply: may answer from any thread, and answers once (the dispatcher
// sees to that); the prepared answer is carried to the page's thread, and the reply with it. A
// resolver dropped still holding its reply settles the page's promise.
class ReplyResolver : public ipc::Resolver {
 public:
  ReplyResolver(std::unique_ptr<PageReply> reply, PageThread& thread, bool takes_bytes)
      : reply_(std::move(reply)), thread_(thread), takes_bytes_(takes_bytes) {}
  ~ReplyResolver() override {
    // post() moves the reply out, so a null pointer here means that an answer is already on its
    // way.
    if (reply_) settle(false, "the command ended without an answer");
  }
  void resolve(std::string json_text) override { settle(true, std::move(json_text)); }
  void reject(std::string message) override { settle(false, std::move(message)); }
  void resolve_bytes(std::vector<std::uint8_t> bytes) override {
    if (!takes_bytes_) return ipc::Resolver::resolve_bytes(std::move(bytes));
    // Measured before the move, after which the vector no longer tells the answer's size; exactly
    // 262144 bytes already count as large.
    const bool large = bytes.size() >= page_messages::kShareFrom;
    reply_->prepare_bytes(std::move(bytes));
    post(large);
  }

 private:
  void settle(bool resolved, std::string text) {
    const bool large = text.size() >= page_messages::kShareFrom;
    reply_->prepare(resolved, std::move(text));
    post(large);
  }

  // The reply travels to the page's thread with the prepared answer and ends there.
  void post(bool large) {
    // The thread is captured on its own, not through `this`, because the resolver may be destroyed
    // before the task runs.
    thread_.post([reply = std::move(reply_), large, &thread = thread_] {
      reply->send();
      if (large) thread.large_answer_sent();
    });
  }

  std::unique_ptr<PageReply> reply_;
  PageThread& thread_;
  const bool takes_bytes_;
};

// A missing key and a value of another type both read as empty, so {"listen": 5} falls through to
// the checks that follow in receive().
std::string string_of(const util::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PageAnswer page_answer(bool resolved, std::string_view text) {
  PageAnswer answer;
  answer.resolved = resolved;
  answer.shared = shared_if_large(text.size(), [&] { return share_page_text(text); });
  if (!answer.shared) answer.inline_text = page_text(text);
  return answer;
}

void answer_now(std::unique_ptr<PageReply> reply, bool resolved, std::string text) {
  reply->prepare(resolved, std::move(text));
  reply->send();
}

PageCalls::PageCalls(ipc::Dispatcher& dispatcher, ipc::EventBus& events, PageThread& thread)
    : dispatcher_(dispatcher), events_(events), thread_(thread) {}

void PageCalls::on_first_command(std::function<void(const std::string& command)> seen) {
  first_command_ = std::move(seen);
}

void PageCalls::receive(std::string_view text, std::unique_ptr<PageReply> reply) {
  // Null marks a call of text alone; an empty list would still let the answer go back as bytes.
  receive(text, nullptr, std::move(reply));
}

void PageCalls::receive_with_bytes(std::string_view text, std::vector<BytesArgument> bytes,
                                   std::unique_ptr<PageReply> reply) {
  receive(text, &bytes, std::move(reply));
}

void PageCalls::receive(std::string_view text, std::vector<BytesArgument>* bytes,
                        std::unique_ptr<PageReply> reply) {
  auto message = util::parse(text);
  if (!message || !message->is_object()) {
    answer_now(std::move(reply), false, "the bridge takes a JSON object");
    return;
  }
  if (const std::string event = string_of(*message, "listen"); !event.empty()) {
    answer_now(std::move(reply), true, "null");
    events_.listen(event);
    return;
  }
  if (const std::string event = string_of(*message, "unlisten"); !event.empty()) {
    events_.unlisten(event);
    answer_now(std::move(reply), true, "null");
    return;
  }
  const std::string command = string_of(*message, "cmd");
  util::Json args = util::Json::object();
  if (auto given = message->find("args"); given != message->end()) args = std::move(*given);
  if (bytes != nullptr) {
    // Absent args have become an empty object by now, so only an explicit null, array or scalar is
    // refused.
    if (!args.is_object()) {
      answer_now(std::move(reply), false, "the bridge takes bytes beside an arguments object");
      return;
    }
    // Bytes replace a value the text gave under the same key, and the last of two equal keys wins.
    for (BytesArgument& argument : *bytes)
      args[argument.key] = util::Json::binary(std::move(argument.bytes));
  }
  // The exchange lets the callback run for one command only, before that command is dispatched and
  // even if its name is empty.
  if (first_command_ && !first_command_seen_.exchange(true)) first_command_(command);
  ipc::Invocation invocation{
      command, std::move(args),
      std::make_shared<ReplyResolver>(std::move(reply), thread_, bytes != nullptr)};
  dispatcher_.handle(std::move(invocation));
}

std::string event_script(const std::string& name, const util::Json& payload) {
  // Dumping the name as JSON makes it a quoted literal, so a quote inside it cannot end the string
  // early.
  return "if (typeof window.__tavrinEvent === 'function') window.__tavrinEvent(" +
         util::dump(util::Json(name)) + ", " + util::dump(payload) + ");";
}

}  // namespace journaling_app::transport
