#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ipc/call.h"
#include "ipc/envelope.h"
#include "ipc/invocation.h"
#include "ipc/worker_pool.h"
#include "platform/platform.h"
#include "platform/state.h"

namespace journaling_app::ipc {

enum class AnswerKind {
  Envelope,  // ResultEnvelope
  Raw,       // bare value, or a rejection with the error text
  Own,       // an object of the command's own
};

enum class Given { Nothing, DbPath, AppState, App };

using Body = std::function<Reply(const Call&)>;

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;  // in the order they are read
  Given given;
  AnswerKind answer;
  Body body;
};

// The words a module's command rows are written in, after `using namespace ipc::rows;`:
//   {"todos_delete", {{"id", Text}}, G::DbPath, A::Envelope, todos_delete}
namespace rows {
using namespace args;
using ipc::kOptional;
using A = AnswerKind;
using G = Given;
}  // namespace rows

// The answer of a command whose body is not built into this program yet.
Reply not_available(const Call& call);

// Routes invocations to their bodies. Each body runs as its own task on the worker pool and answers
// exactly once; nothing here serialises calls.
class Dispatcher {
 public:
  Dispatcher(std::span<const CommandSpec> table, WorkerPool& pool, platform::Platform& app);

  // Registers the managed state; done once by the setup hook before commands are served.
  void manage(ManagedState state);

  // False when the name is not a command (byte for byte): nothing is started and the caller rejects
  // the call (see unknown_command_message). True when the task has been started.
  bool dispatch_command(Invocation invocation);

  // Routes, and rejects an unknown name itself: what a transport calls.
  void handle(Invocation invocation);

  static std::string unknown_command_message(std::string_view name);

 private:
  const CommandSpec* find(std::string_view name) const;
  void run(const CommandSpec& spec, Invocation& invocation) const;

  std::span<const CommandSpec> table_;
  WorkerPool& pool_;
  platform::Platform& app_;
  std::shared_ptr<const ManagedState> state_ = std::make_shared<ManagedState>();
};

}  // namespace journaling_app::ipc
