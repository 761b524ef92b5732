#include "host/window_actions.h"

#include <mutex>
#include <thread>

#include "ipc/event_bus.h"
#include "ipc/worker_pool.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace journaling_app::host {

namespace {

std::unexpected<WindowFailure> failure(WindowFault fault, std::string message) {
  return std::unexpected(WindowFailure{fault, std::move(message)});
}

}  // namespace

WindowResult show_and_focus(platform::WindowControl* window) {
  if (window == nullptr || !window->exists())
    return failure(WindowFault::NotFound, "Main window not found");
  if (auto r = window->show(); !r) return failure(WindowFault::Show, r.error().message);
  if (auto r = window->set_focus(); !r) return failure(WindowFault::Focus, r.error().message);
  return {};
}

WindowResult toggle_visibility(platform::WindowControl* window) {
  if (window == nullptr || !window->exists())
    return failure(WindowFault::NotFound, "Main window not found");
  if (auto visible = window->is_visible(); visible && *visible) {
    if (auto r = window->hide(); !r) return failure(WindowFault::Hide, r.error().message);
    return {};
  }
  return show_and_focus(window);
}

}  // namespace journaling_app::host

namespace journaling_app {

host::WindowResult trigger_quick_journal_access(const platform::Platform& app) {
  if (auto shown = host::show_and_focus(app.window); !shown) return shown;
  if (app.events == nullptr || !app.events->emit(std::string(kQuickJournalAccessEvent), nullptr))
    return host::failure(host::WindowFault::EventEmit, "No web view is attached to receive events");
  return {};
}

void on_quick_access_shortcut(const platform::Platform& app) {
  // A keystroke's press and release each start a run on a worker of their own: one run at a time
  // keeps each run's show, focus and event together instead of interleaved with the other's.
  static std::mutex one_run_at_a_time;
  auto quick_access_task = [&app] {
    std::lock_guard lock(one_run_at_a_time);
    (void)trigger_quick_journal_access(app);
  };
  if (app.workers != nullptr)
    app.workers->post(quick_access_task);
  else
    std::thread(quick_access_task).detach();
}

}  // namespace journaling_app
