#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "util/result.h"

namespace journaling_app::platform {

// Asks the system to confirm that the person at the machine is its owner (a password or a
// fingerprint, as the system has it). Blocks the calling worker until answered. A refusal or a
// cancellation is an error with the system's text.
class OwnerAuth {
 public:
  virtual ~OwnerAuth() = default;
  virtual Result<void> confirm_owner(const std::string& reason) = 0;
};

// Answers from a script instead of asking anyone: the queued answers in order, then the default.
// Serves the unit tests and the end-to-end build, where no person is at the machine.
class ScriptedOwnerAuth : public OwnerAuth {
 public:
  Result<void> confirm_owner(const std::string& reason) override;

  void push(Result<void> answer);
  void set_default(Result<void> answer);
  std::vector<std::string> reasons() const;  // asked so far, in order

 private:
  mutable std::mutex mutex_;
  std::deque<Result<void>> queue_;
  Result<void> default_ = ok();
  std::vector<std::string> reasons_;
};

}  // namespace journaling_app::platform
