#pragma once

#include <chrono>
#include <thread>

namespace journaling_app::testing {

// Polls until `done` holds; false if it still does not after a generous while.
template <typename Done>
bool eventually(Done done) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace journaling_app::testing
