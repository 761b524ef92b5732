#pragma once

#include <string>

#include "ipc/dispatcher.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "util/json.h"

namespace journaling_app::bench {

// The program's command layer (real table, dispatcher and worker pool) for a benchmark.
class CommandPath {
 public:
  explicit CommandPath(ManagedState state, platform::Platform app = {});
  // The answer's text; aborts the run on anything but a success envelope.
  std::string call(const std::string& command, const util::Json& args);
  // A message of the page ({"cmd", "args"} as text, read as the web view reads it) and its answer's
  // text; aborts the run on a rejection.
  std::string call_text(const std::string& message);

 private:
  platform::Platform app_;
  ipc::WorkerPool pool_;
  ipc::Dispatcher dispatcher_;
};

}  // namespace journaling_app::bench
