/*
 * Keeps one optional key text behind a mutex, moving it in and copying it out.
 */
#include "platform/state.h"

#include <utility>

namespace journaling_app {

void KeySlot::set_encryption_key(util::SecretText key) {
  std::lock_guard lock(mutex_);
  key_ = std::move(key);
}

void KeySlot::clear_encryption_key() {
  std::lock_guard lock(mutex_);
  key_.reset();
}

std::optional<util::SecretText> KeySlot::encryption_key() const {
  std::lock_guard lock(mutex_);
  if (!key_) return std::nullopt;
  // A separate copy, so the caller's text outlives a later clear or replacement.
  return util::SecretText(key_->copy());
}

}  // namespace journaling_app
