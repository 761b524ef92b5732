/*
 * Plays back scripted owner answers, first in, first out, and logs each reason asked; one mutex
 * guards script, default and log.
 */
#include "platform/owner_auth.h"

namespace journaling_app::platform {

Result<void> ScriptedOwnerAuth::confirm_owner(const std::string& reason) {
  std::lock_guard lock(mutex_);
  reasons_.push_back(reason);
  // The default is copied, not used up, so it answers each check made while the queue is empty.
  if (queue_.empty()) return default_;
  Result<void> answer = std::move(queue_.front());
  queue_.pop_front();
  return answer;
}

void ScriptedOwnerAuth::push(Result<void> answer) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(answer));
}

void ScriptedOwnerAuth::set_default(Result<void> answer) {
  std::lock_guard lock(mutex_);
  default_ = std::move(answer);
}

std::vector<std::string> ScriptedOwnerAuth::reasons() const {
  std::lock_guard lock(mutex_);
  return reasons_;
}

}  // namespace journaling_app::platform
