#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace journaling_app::platform {

// Generic-password items of the system keychain, one per service and account. Calls block the
// calling worker; they may come from any thread. Values are raw bytes (they need not be text).
// Errors carry the keychain's own text; callers add their prefixes.
class Keychain {
 public:
  virtual ~Keychain() = default;

  // Stores `value`, replacing the item's value in one step when it exists.
  virtual Result<void> set(std::string_view service, std::string_view account,
                           std::string_view value) = 0;
  // The stored bytes; kItemNotFound when there is no such item.
  virtual Result<std::string> get(std::string_view service, std::string_view account) = 0;
  // Deletes the item; kItemNotFound when there is none.
  virtual Result<void> remove(std::string_view service, std::string_view account) = 0;

  static constexpr std::string_view kItemNotFound =
      "The specified item could not be found in the keyring.";
};

}  // namespace journaling_app::platform
