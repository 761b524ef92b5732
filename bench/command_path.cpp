/*
 * Turns the asynchronous command layer into blocking calls that a benchmark can time from the
 * request to the finished answer. Each call makes a promise, passes its writing end on as a
 * resolver or a page reply, and waits on the matching future. One path keeps the answer's text and
 * the other only its size; both end the process when the command fails.
 */
#include "command_path.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <utility>

#include "app/command_table.h"

namespace journaling_app::bench {

namespace {

class FutureResolver : public ipc::Resolver {
 public:
  void resolve(std::string text) override { answer_.set_value({true, std::move(text)}); }
  void reject(std::string text) override { answer_.set_value({false, std::move(text)}); }
  std::future<std::pair<bool, std::string>> answer() { return answer_.get_future(); }

 private:
  std::promise<std::pair<bool, std::string>> answer_;
};

// Keeps a page call's answer until it is sent, then hands over its size.
class SizeReply : public transport::PageReply {
 public:
  // Keeps only a reference, so the promise must outlive the reply; `call_page` holds it on its
  // stack and waits there for the answer.
  explicit SizeReply(std::promise<std::pair<bool, std::size_t>>& sent) : sent_(sent) {}
  void prepare(bool resolved, std::string text) override {
    resolved_ = resolved;
    if (!resolved) std::fprintf(stderr, "rejected: %s\n", text.substr(0, 300).c_str());
    text_ = std::move(text);
  }
  void prepare_bytes(std::vector<std::uint8_t> bytes) override {
    resolved_ = true;
    bytes_ = std::move(bytes);
  }
  void send() override { sent_.set_value({resolved_, text_.size() + bytes_.size()}); }

 private:
  std::promise<std::pair<bool, std::size_t>>& sent_;
  bool resolved_ = false;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

// Members are built in the header's declaration order, so the pool, events and thread exist before
// the objects that are given them.
CommandPath::CommandPath(ManagedState state, platform::Platform app)
    : app_(app),
      dispatcher_(app::command_table(), pool_, app_),
      page_(dispatcher_, events_, thread_) {
  dispatcher_.manage(std::move(state));
}

std::string CommandPath::call(const std::string& command, const util::Json& args) {
  auto resolver = std::make_shared<FutureResolver>();
  auto answer = resolver->answer();
  dispatcher_.handle(ipc::Invocation{command, args, resolver});
  auto [resolved, text] = answer.get();
  // A resolved answer must also open with the data envelope; any other text ends the run, so a
  // failed command is not timed as a fast one.
  if (!resolved || !text.starts_with("{\"data\"")) {
    std::fprintf(stderr, "%s failed: %s\n", command.c_str(), text.substr(0, 300).c_str());
    std::exit(1);
  }
  return text;
}

std::size_t CommandPath::call_page(const std::string& message,
                                   std::optional<std::vector<transport::BytesArgument>> bytes) {
  std::promise<std::pair<bool, std::size_t>> sent;
  auto answer = sent.get_future();
  if (bytes)
    page_.receive_with_bytes(message, std::move(*bytes), std::make_unique<SizeReply>(sent));
  else
    page_.receive(message, std::make_unique<SizeReply>(sent));
  const auto [resolved, size] = answer.get();
  if (!resolved) std::exit(1);
  return size;
}

}  // namespace journaling_app::bench
