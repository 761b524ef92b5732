#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "ipc/dispatcher.h"
#include "ipc/invocation.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "util/json.h"

namespace journaling_app::testing {

// Records the single answer of an invocation and lets a test wait for it.
class RecordingResolver : public ipc::Resolver {
 public:
  void resolve(std::string json_text) override { record(true, std::move(json_text)); }
  void reject(std::string message) override { record(false, std::move(message)); }

  // Waits up to `timeout` for the answer; false when none came.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  bool resolved() const;
  std::string text() const;
  util::Json json() const;  // the resolved text parsed
  int answers() const;

 private:
  void record(bool resolved, std::string text);

  mutable std::mutex mutex_;
  std::condition_variable done_;
  int answers_ = 0;
  bool resolved_ = false;
  std::string text_;
};

// Runs commands of a module's real rows against a journal in a temp folder: the small harness each
// module's command tests share.
class CommandRunner {
 public:
  CommandRunner(std::span<const ipc::CommandSpec> rows, ManagedState state,
                platform::Platform platform = {});
  ~CommandRunner();

  // Invokes and waits for the answer.
  std::shared_ptr<RecordingResolver> call(const std::string& command,
                                          const util::Json& args = util::Json::object());
  platform::Platform& platform() { return platform_; }

 private:
  platform::Platform platform_;
  std::unique_ptr<ipc::WorkerPool> pool_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
};

}  // namespace journaling_app::testing
