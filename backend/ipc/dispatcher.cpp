#include "ipc/dispatcher.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace journaling_app::ipc {

namespace {

// Whatever a body or transport does, the caller hears exactly once.
class OnceResolver : public Resolver {
 public:
  explicit OnceResolver(std::shared_ptr<Resolver> inner) : inner_(std::move(inner)) {}
  void resolve(std::string text) override {
    if (inner_ && !answered_.exchange(true)) inner_->resolve(std::move(text));
  }
  void reject(std::string text) override {
    if (inner_ && !answered_.exchange(true)) inner_->reject(std::move(text));
  }
  void resolve_bytes(std::vector<std::uint8_t> bytes) override {
    if (inner_ && !answered_.exchange(true)) inner_->resolve_bytes(std::move(bytes));
  }

 private:
  std::shared_ptr<Resolver> inner_;
  std::atomic<bool> answered_{false};
};

// Appended piece by piece: GCC 12 at -O3 misreports "`" + std::string(s) as an overlapping copy.
std::string quoted(std::string_view s) {
  std::string out = "`";
  out += s;
  out += '`';
  return out;
}

// The shell's rejection when the arguments don't fit the command's row; empty when they do. The
// arguments of module types are read into `read` on the way, for the body to take.
std::string check_arguments(const CommandSpec& spec, const util::Json& args, ReadArguments& read) {
  static const util::Json kEmpty = util::Json::object();
  const util::Json& object = args.is_object() ? args : kEmpty;
  for (const ArgSpec& arg : spec.args) {
    auto it = object.find(arg.key);
    const bool missing = it == object.end() || (it->is_null() && !arg.type.null_is_value);
    if (missing) {
      if (arg.optional) continue;
      return "command " + std::string(spec.name) + " missing required key " + std::string(arg.key);
    }
    if (it->is_null()) continue;
    Result<void> checked = ok();
    if (arg.type.read == nullptr) {
      checked = arg.type.check(*it);
    } else if (auto value = arg.type.read(*it)) {
      read.emplace_back(arg.key, std::move(*value));
    } else {
      checked = std::unexpected(std::move(value.error()));
    }
    if (!checked)
      return "invalid args " + quoted(arg.key) + " for command " + quoted(spec.name) + ": " +
             checked.error().message;
  }
  return {};
}

std::string check_state(const CommandSpec& spec, const ManagedState& state) {
  const char* missing = nullptr;
  if (names(spec.given, Given::DbPath) && !state.db_path) missing = "DbPath";
  if (names(spec.given, Given::AppState) && !state.app_state) missing = "AppState";
  if (missing == nullptr) return {};
  return "state not managed for field " + quoted(missing) + " on command " + quoted(spec.name);
}

// A Bytes argument sent as a JSON array of numbers is held as bytes from here on, as one sent
// beside the text is, so that a body reads either without a copy.
void hold_bytes(const CommandSpec& spec, util::Json& args) {
  if (!args.is_object()) return;
  for (const ArgSpec& arg : spec.args) {
    if (arg.type.check != args::Bytes.check) continue;
    auto it = args.find(arg.key);
    if (it == args.end() || !it->is_array()) continue;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(it->size());
    for (const auto& item : *it) bytes.push_back(item.get<std::uint8_t>());
    *it = util::Json::binary(std::move(bytes));
  }
}

void answer(Resolver& resolver, Reply reply) {
  if (reply.resolved && reply.bytes)
    resolver.resolve_bytes(std::move(*reply.bytes));
  else if (reply.resolved)
    resolver.resolve(std::move(reply.text));
  else
    resolver.reject(std::move(reply.text));
}

}  // namespace

Reply not_available(const Call& call) {
  return reject("Command " + std::string(call.command()) + " is not available yet");
}

Dispatcher::Dispatcher(std::span<const CommandSpec> table, WorkerPool& pool,
                       const platform::Platform& platform)
    : table_(table), pool_(pool), platform_(platform) {}

void Dispatcher::manage(ManagedState state) {
  state_ = std::make_shared<const ManagedState>(std::move(state));
}

std::string Dispatcher::unknown_command_message(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

const CommandSpec* Dispatcher::find(std::string_view name) const {
  for (const auto& spec : table_)
    if (spec.name == name) return &spec;
  return nullptr;
}

bool Dispatcher::dispatch_command(Invocation invocation) {
  const CommandSpec* spec = find(invocation.command);
  if (spec == nullptr) return false;
  invocation.resolver = std::make_shared<OnceResolver>(std::move(invocation.resolver));
  pool_.post([this, spec, inv = std::move(invocation)]() mutable {
    // The one catch-all of a task: a body that throws still answers, and nothing crosses the
    // command boundary as a crash.
    try {
      run(*spec, inv);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "command %s failed: %s\n", inv.command.c_str(), e.what());
      std::string message = std::string("Command failed: ") + e.what();
      answer(*inv.resolver, spec->answer == AnswerKind::Envelope
                                ? envelope_error(codes::INTERNAL_ERROR, message)
                                : reject(message));
    } catch (...) {
      std::fprintf(stderr, "command %s failed\n", inv.command.c_str());
      answer(*inv.resolver, spec->answer == AnswerKind::Envelope
                                ? envelope_error(codes::INTERNAL_ERROR, "Command failed")
                                : reject("Command failed"));
    }
  });
  return true;
}

void Dispatcher::handle(Invocation invocation) {
  auto resolver = invocation.resolver;
  const std::string name = invocation.command;
  if (!dispatch_command(std::move(invocation)) && resolver)
    resolver->reject(unknown_command_message(name));
}

void Dispatcher::run(const CommandSpec& spec, Invocation& inv) const {
  ReadArguments read;
  if (auto rejection = check_arguments(spec, inv.args, read); !rejection.empty()) {
    inv.resolver->reject(std::move(rejection));
    return;
  }
  hold_bytes(spec, inv.args);
  const auto state = state_;  // a snapshot; state is registered once and never changes after
  if (auto rejection = check_state(spec, *state); !rejection.empty()) {
    inv.resolver->reject(std::move(rejection));
    return;
  }
  if (!inv.args.is_object()) inv.args = util::Json::object();
  const Call call(spec.name, inv.args, read, *state,
                  names(spec.given, Given::Platform) ? &platform_ : nullptr);
  answer(*inv.resolver, spec.body(call));
}

}  // namespace journaling_app::ipc
