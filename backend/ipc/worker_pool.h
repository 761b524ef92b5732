#pragma once

#include <cstddef>
#include <functional>

#include "util/task_queue.h"

namespace journaling_app::ipc {

// Fixed pool of threads for command bodies, which block (database, files, dialogs, network).
class WorkerPool {
 public:
  // At least 8 workers whatever the core count: bodies wait on dialogs and the network.
  static std::size_t default_size();

  explicit WorkerPool(std::size_t workers = default_size()) : queue_(workers, workers) {}
  // The destructor finishes queued tasks, then joins.

  void post(std::move_only_function<void()> task) { queue_.post(std::move(task)); }
  std::size_t size() const { return queue_.threads(); }

 private:
  util::TaskQueue queue_;
};

}  // namespace journaling_app::ipc
