#pragma once

#include <optional>
#include <string>

#include "util/secret.h"

// The in-memory slot of the app lock's unlocked key: empty from process start until the first
// unlock, emptied by locking. Its mutex is held only while the text is put in or taken out.
namespace journaling_app::db {

// Puts the key text in (replacing and wiping what was there). Takes the caller's buffer.
void set_encryption_key(util::SecretText key);
// Empties the slot, wiping the text it held.
void clear_encryption_key();
// A copy of what the slot holds, if anything.
std::optional<util::SecretText> encryption_key();

}  // namespace journaling_app::db
