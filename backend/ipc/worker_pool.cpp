#include "ipc/worker_pool.h"

#include <algorithm>

namespace journaling_app::ipc {

std::size_t WorkerPool::default_size() {
  return std::max<std::size_t>(8, 2 * std::size_t{std::thread::hardware_concurrency()});
}

WorkerPool::WorkerPool(std::size_t workers) {
  idle_.reserve(workers);
  sleepers_.reserve(workers);
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    Sleeper& sleeper = *sleepers_.emplace_back(std::make_unique<Sleeper>());
    threads_.emplace_back([this, &sleeper] { run(sleeper); });
  }
}

WorkerPool::~WorkerPool() {
  std::vector<Sleeper*> asleep;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    asleep.swap(idle_);
    for (Sleeper* sleeper : asleep) sleeper->woken = true;
  }
  for (Sleeper* sleeper : asleep) sleeper->wake.notify_one();
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> task) {
  Sleeper* sleeper = nullptr;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (!idle_.empty()) {
      sleeper = idle_.back();
      idle_.pop_back();
      sleeper->woken = true;
    }
  }
  // No sleeper: every worker is busy and looks at the queue before it sleeps again.
  if (sleeper != nullptr) sleeper->wake.notify_one();
}

// Queued tasks run even while stopping; a worker leaves once the queue is empty.
void WorkerPool::run(Sleeper& self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the lock is taken again
      lock.lock();
      continue;
    }
    if (stopping_) return;
    // Whoever takes this worker off the list wakes it, and it looks at the queue again.
    self.woken = false;
    idle_.push_back(&self);
    self.wake.wait(lock, [&self] { return self.woken; });
  }
}

}  // namespace journaling_app::ipc
