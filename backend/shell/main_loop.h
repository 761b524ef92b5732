#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace journaling_app::shell {

// Queues `task` on the GTK main loop. Tasks posted from any threads run in the order they were
// posted, never inside the caller; the task and what it holds are destroyed on the main thread.
inline void post_to_main(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

// Runs `f` on the main thread and returns its result: directly when called there, otherwise by
// posting it and waiting. Only workers wait this way; the main thread never waits on a worker.
template <typename F>
auto run_on_main(F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (g_main_context_is_owner(g_main_context_default())) return f();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, f = std::move(f)]() mutable {
    if constexpr (std::is_void_v<R>) {
      f();
      promise->set_value();
    } else {
      promise->set_value(f());
    }
  });
  return future.get();
}

}  // namespace journaling_app::shell
