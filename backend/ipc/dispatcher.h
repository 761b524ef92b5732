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

// What a body may reach besides its arguments, as a set: `G::DbPath | G::Platform`. State a row
// names must be managed before the call runs; the platform's services are seen only by the bodies
// whose rows name them.
enum class Given : unsigned { Nothing = 0, DbPath = 1, AppState = 2, Platform = 4 };

constexpr Given operator|(Given a, Given b) {
  return static_cast<Given>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool names(Given given, Given one) {
  return (static_cast<unsigned>(given) & static_cast<unsigned>(one)) != 0;
}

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
  Dispatcher(std::span<const CommandSpec> table, WorkerPool& pool,
             const platform::Platform& platform);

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
  const platform::Platform& platform_;
  std::shared_ptr<const ManagedState> state_ = std::make_shared<ManagedState>();
};

}  // namespace journaling_app::ipc
