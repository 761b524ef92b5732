#include "util/task_queue.h"

#include <algorithm>

namespace journaling_app::util {

TaskQueue::TaskQueue(std::size_t threads, std::size_t width)
    : width_(std::max<std::size_t>(1, width)) {
  idle_.reserve(threads);
  sleepers_.reserve(threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    Sleeper& sleeper = *sleepers_.emplace_back(std::make_unique<Sleeper>());
    threads_.emplace_back([this, &sleeper] { run(sleeper); });
  }
}

TaskQueue::~TaskQueue() {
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

void TaskQueue::post(std::move_only_function<void()> task) {
  Sleeper* thread = nullptr;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Entry{std::move(task), nullptr});
    thread = hand_on();
  }
  // None: every thread is busy and looks at the queue before it sleeps again.
  if (thread != nullptr) thread->wake.notify_one();
}

TaskQueue::Sleeper* TaskQueue::hand_on() {
  if (queue_.empty() || running_ >= width_) return nullptr;
  if (Sleeper* caller = queue_.front().caller) {
    queue_.pop_front();
    ++running_;
    caller->woken = true;
    // Under the lock: the caller's sleeper lives on its stack and goes once it has its turn.
    caller->wake.notify_one();
    return nullptr;
  }
  if (idle_.empty()) return nullptr;
  Sleeper* thread = idle_.back();
  idle_.pop_back();
  thread->woken = true;
  return thread;
}

TaskQueue::Turn::Turn(TaskQueue& queue) : queue_(queue) {
  Sleeper me;
  std::unique_lock lock(queue_.mutex_);
  queue_.queue_.push_back(Entry{nullptr, &me});
  Sleeper* thread = queue_.hand_on();
  if (thread != nullptr) thread->wake.notify_one();
  me.wake.wait(lock, [&me] { return me.woken; });
}

TaskQueue::Turn::~Turn() {
  Sleeper* thread = nullptr;
  {
    std::lock_guard lock(queue_.mutex_);
    --queue_.running_;
    thread = queue_.hand_on();
  }
  if (thread != nullptr) thread->wake.notify_one();
}

// Queued tasks run even while stopping; a thread leaves once the queue is empty.
void TaskQueue::run(Sleeper& self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty() && running_ < width_) {
      if (queue_.front().caller != nullptr) {
        hand_on();  // a caller's turn: it runs on its own thread
        continue;
      }
      std::move_only_function<void()> task = std::move(queue_.front().task);
      queue_.pop_front();
      ++running_;
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the lock is taken again
      lock.lock();
      --running_;
      continue;
    }
    if (stopping_ && queue_.empty()) return;
    // Whoever takes this thread off the list wakes it, and it looks at the queue again.
    self.woken = false;
    idle_.push_back(&self);
    self.wake.wait(lock, [&self] { return self.woken; });
  }
}

}  // namespace journaling_app::util
