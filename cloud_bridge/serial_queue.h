#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace journaling_app::cloud_bridge {

// Runs one submitted job at a time, in the order the jobs arrived; `sync` blocks the caller until
// its own job has run. Jobs run on the caller's thread, which is all a synchronous submission
// needs.
class SerialQueue {
 public:
  template <typename Job>
  auto sync(Job&& job) {
    Turn turn(*this);
    return std::forward<Job>(job)();
  }

 private:
  class Turn {
   public:
    explicit Turn(SerialQueue& q) : q_(q) {
      std::unique_lock lock(q_.mutex_);
      const std::uint64_t mine = q_.next_ticket_++;
      q_.turn_changed_.wait(lock, [&] { return q_.now_serving_ == mine; });
    }
    ~Turn() {
      {
        std::lock_guard lock(q_.mutex_);
        ++q_.now_serving_;
      }
      q_.turn_changed_.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    SerialQueue& q_;
  };

  std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t now_serving_ = 0;
};

}  // namespace journaling_app::cloud_bridge
