/*
 * Turns the answers of commands, which may come from another thread, into something a test can
 * wait for. CommandRunner hands its dispatcher a fresh resolver for each call; whoever answers
 * stores the outcome under the mutex and wakes the waiter.
 */
#include "support/recording_resolver.h"

namespace journaling_app::testing {

void RecordingResolver::record(bool resolved, std::string text) {
  {
    std::lock_guard lock(mutex_);
    ++answers_;
    resolved_ = resolved;
    text_ = std::move(text);
  }
  done_.notify_all();
}

bool RecordingResolver::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate lets an answer that came before the wait count.
  return done_.wait_for(lock, timeout, [this] { return answers_ > 0; });
}

bool RecordingResolver::resolved() const {
  std::lock_guard lock(mutex_);
  return resolved_;
}

std::string RecordingResolver::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

util::Json RecordingResolver::json() const {
  // With exceptions off, text that is not JSON gives a discarded value instead of throwing.
  return util::Json::parse(text(), nullptr, false);
}

int RecordingResolver::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

CommandRunner::CommandRunner(std::span<const ipc::CommandSpec> rows, ManagedState state,
                             platform::Platform platform)
    : platform_(platform),
      pool_(std::make_unique<ipc::WorkerPool>()),
      dispatcher_(std::make_unique<ipc::Dispatcher>(rows, *pool_, platform_)) {
  if (platform_.workers == nullptr) platform_.workers = pool_.get();
  dispatcher_->manage(std::move(state));
}

CommandRunner::~CommandRunner() {
  pool_.reset();  // drain before the dispatcher goes
}

std::shared_ptr<RecordingResolver> CommandRunner::call(const std::string& command,
                                                       const util::Json& args) {
  auto resolver = std::make_shared<RecordingResolver>();
  dispatcher_->handle(ipc::Invocation{command, args, resolver});
  // The result is not passed on: after a timeout the resolver comes back with answers() at 0 and
  // an empty text.
  resolver->wait();
  return resolver;
}

}  // namespace journaling_app::testing
