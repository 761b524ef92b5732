#include "command_path.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <utility>

#include "app/command_table.h"
#include "transport/page_message.h"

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

}  // namespace

CommandPath::CommandPath(ManagedState state, platform::Platform app)
    : app_(app), dispatcher_(app::command_table(), pool_, app_) {
  dispatcher_.manage(std::move(state));
}

std::string CommandPath::call(const std::string& command, const util::Json& args) {
  auto resolver = std::make_shared<FutureResolver>();
  auto answer = resolver->answer();
  dispatcher_.handle(ipc::Invocation{command, args, resolver});
  auto [resolved, text] = answer.get();
  if (!resolved || !text.starts_with("{\"data\"")) {
    std::fprintf(stderr, "%s failed: %s\n", command.c_str(), text.substr(0, 300).c_str());
    std::exit(1);
  }
  return text;
}

std::string CommandPath::call_text(const std::string& message) {
  auto resolver = std::make_shared<FutureResolver>();
  auto answer = resolver->answer();
  auto read = transport::read_message(message);
  if (!read || !read->is_object()) {
    std::fprintf(stderr, "not a message: %s\n", message.substr(0, 300).c_str());
    std::exit(1);
  }
  const std::string command = read->value("cmd", "");
  auto args = read->find("args");
  dispatcher_.handle(ipc::Invocation{
      command, args != read->end() ? std::move(*args) : util::Json::object(), resolver});
  auto [resolved, text] = answer.get();
  if (!resolved) {
    std::fprintf(stderr, "%s failed: %s\n", command.c_str(), text.substr(0, 300).c_str());
    std::exit(1);
  }
  return text;
}

}  // namespace journaling_app::bench
