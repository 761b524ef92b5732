#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace journaling_app::ipc
