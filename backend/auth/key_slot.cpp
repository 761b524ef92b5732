/*
 * Keeps one process-wide key text behind a mutex. Setting, clearing and reading all reach it
 * through the same function-local static, and a reader leaves with its own copy, so a later clear
 * does not empty what that reader holds.
 */
#include "auth/key_slot.h"

#include <mutex>
#include <utility>

namespace journaling_app::db {

namespace {

struct Slot {
  std::mutex mutex;
  std::optional<util::SecretText> key;
};

Slot& DB_ENCRYPTION_KEY() {
  static Slot slot;
  return slot;
}

}  // namespace

void set_encryption_key(util::SecretText key) {
  Slot& slot = DB_ENCRYPTION_KEY();
  std::lock_guard lock(slot.mutex);
  slot.key = std::move(key);
}

void clear_encryption_key() {
  Slot& slot = DB_ENCRYPTION_KEY();
  std::lock_guard lock(slot.mutex);
  slot.key.reset();
}

std::optional<util::SecretText> encryption_key() {
  Slot& slot = DB_ENCRYPTION_KEY();
  std::lock_guard lock(slot.mutex);
  if (!slot.key) return std::nullopt;
  return util::SecretText(slot.key->copy());
}

}  // namespace journaling_app::db
