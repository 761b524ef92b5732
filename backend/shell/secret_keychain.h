#pragma once

#include "platform/keychain.h"

namespace journaling_app::shell {

// Keychain items in the Secret Service (GNOME Keyring, KWallet) through libsecret: one item per
// service and account, found by those two attributes, stored in the default collection.
class SecretServiceKeychain : public platform::Keychain {
 public:
  Result<void> set(std::string_view service, std::string_view account,
                   std::string_view value) override;
  Result<std::string> get(std::string_view service, std::string_view account) override;
  Result<void> remove(std::string_view service, std::string_view account) override;
};

}  // namespace journaling_app::shell
