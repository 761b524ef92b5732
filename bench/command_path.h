#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "ipc/event_bus.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "transport/page_calls.h"
#include "util/json.h"

namespace journaling_app::bench {

// The program's command layer (real table, dispatcher and worker pool) for a benchmark.
class CommandPath {
 public:
  explicit CommandPath(ManagedState state, platform::Platform app = {});
  // The answer's text; aborts the run on anything but a success envelope.
  std::string call(const std::string& command, const util::Json& args);
  // A message of the page ({"cmd", "args"} as text, or with bytes beside it), read as the web view
  // reads it; the size of its answer (text, or bytes), which is dropped once the call returns.
  // Aborts the run on a rejection.
  std::size_t call_page(const std::string& message,
                        std::optional<std::vector<transport::BytesArgument>> bytes = std::nullopt);

 private:
  // The page's thread: replies are sent where they are given.
  struct NoThread : transport::PageThread {
    void post(std::move_only_function<void()> task) override { task(); }
    void large_answer_sent() override {}
  };

  platform::Platform app_;
  ipc::WorkerPool pool_;
  ipc::Dispatcher dispatcher_;
  ipc::EventBus events_;
  NoThread thread_;
  transport::PageCalls page_;
};

}  // namespace journaling_app::bench
