#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace journaling_app::ipc {

// Fixed pool of threads for command bodies, which block (database, files, dialogs, network).
class WorkerPool {
 public:
  // At least 8 workers whatever the core count: bodies wait on dialogs and the network.
  static std::size_t default_size();

  explicit WorkerPool(std::size_t workers = default_size());
  ~WorkerPool();  // finishes queued tasks, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);
  std::size_t size() const { return threads_.size(); }

 private:
  // Each worker sleeps on a condition of its own, so a new task wakes the worker that went idle
  // last: its core is the likeliest to be awake and its caches warm. Waking whichever of many
  // sleepers a shared condition picks cost tens of microseconds a call on a loaded machine.
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;
  };

  void run(Sleeper& self);

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::vector<Sleeper*> idle_;  // the workers asleep, the latest last
  bool stopping_ = false;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;  // one per worker; they outlive the threads
  std::vector<std::thread> threads_;
};

}  // namespace journaling_app::ipc
