#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/secret.h"

namespace journaling_app {

// The in-memory slot of the app lock's unlocked key: empty until the first unlock, emptied by
// locking. Its mutex is held only while the text is put in or taken out.
class KeySlot {
 public:
  // Puts the key text in (replacing and wiping what was there). Takes the caller's buffer.
  void set_encryption_key(util::SecretText key);
  // Empties the slot, wiping the text it held.
  void clear_encryption_key();
  // A copy of what the slot holds, if anything.
  std::optional<util::SecretText> encryption_key() const;

 private:
  mutable std::mutex mutex_;
  std::optional<util::SecretText> key_;
};

// Managed state: set once by the setup hook, read-only afterwards. Copies share one key slot.
struct AppState {
  std::string db_path;
  std::string app_data_dir;
  std::shared_ptr<KeySlot> key_slot = std::make_shared<KeySlot>();
};

struct ManagedState {
  std::optional<std::string> db_path;  // DbPath
  std::optional<AppState> app_state;
};

}  // namespace journaling_app
