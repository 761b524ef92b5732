#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/dispatcher.h"
#include "ipc/event_bus.h"
#include "transport/page_bytes.h"
#include "transport/page_text.h"
#include "util/json.h"

// The page's side of the command bridge, without the view: reading what the page posts, handing
// commands to the dispatcher, and carrying every answer back to the page's thread in the form of
// the page's string. The shell gives it the view's two ways of answering (WebKit's script reply,
// the web process extension's user message) as PageReply objects.
namespace journaling_app::transport {

// One pending answer to the page, by whichever way its call came. The answer is prepared on the
// thread that gives it (usually a worker), so that the costly part of a large answer stays off the
// page's thread, then sent and destroyed on the page's thread: the view's objects are not touched
// from workers.
class PageReply {
 public:
  virtual ~PageReply() = default;
  virtual void prepare(bool resolved, std::string text) = 0;
  // A bytes answer to a call that came with bytes (PageCalls::receive_with_bytes).
  virtual void prepare_bytes(std::vector<std::uint8_t> bytes) = 0;
  virtual void send() = 0;
};

// An answer as the web process extension takes it: inline, or from page_messages::kShareFrom on in
// a sealed memory file (inline after all when the file cannot be made).
struct PageAnswer {
  bool resolved = false;
  std::optional<SharedPageText> shared;
  PageText inline_text;  // when not shared
};
PageAnswer page_answer(bool resolved, std::string_view text);

// What the transport needs of the thread that owns the page (the shell's main loop).
class PageThread {
 public:
  virtual ~PageThread() = default;
  // Runs `task` there, in the order posted and never inside the caller.
  virtual void post(std::move_only_function<void()> task) = 0;
  // Called there once a large answer has been sent.
  virtual void large_answer_sent() = 0;
};

// Prepares and sends at once, on the page's thread.
void answer_now(std::unique_ptr<PageReply> reply, bool resolved, std::string text);

// The messages the page posts: {"cmd", "args"} runs a command, {"listen"} and {"unlisten"} an
// event's subscription. Each message is answered exactly once: a command by the dispatcher's
// answer, or by a rejection when its task ends without one. A command may come with bytes beside
// its text, as arguments that the text leaves out; its bytes answer then goes back as bytes, where
// the text alone gets their JSON text, an array of numbers.
class PageCalls {
 public:
  PageCalls(ipc::Dispatcher& dispatcher, ipc::EventBus& events, PageThread& thread);

  // Called on the page's thread with the name of the first command the page sends (start-up
  // traces).
  void on_first_command(std::function<void(const std::string& command)> seen);

  // On the page's thread: one message's text and the way its answer goes back.
  void receive(std::string_view text, std::unique_ptr<PageReply> reply);
  // The same for a command with bytes beside its text.
  void receive_with_bytes(std::string_view text, std::vector<BytesArgument> bytes,
                          std::unique_ptr<PageReply> reply);

 private:
  ipc::Dispatcher& dispatcher_;
  ipc::EventBus& events_;
  PageThread& thread_;
  void receive(std::string_view text, std::vector<BytesArgument>* bytes,
               std::unique_ptr<PageReply> reply);

  std::function<void(const std::string&)> first_command_;
  std::atomic<bool> first_command_seen_{false};
};

// The script that hands an event to the page's callback; a page that has not defined it yet (one
// that is reloading) misses the event.
std::string event_script(const std::string& name, const util::Json& payload);

}  // namespace journaling_app::transport
