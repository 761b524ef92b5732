#pragma once

#include <string>
#include <string_view>

#include "platform/owner_auth.h"

namespace journaling_app::shell {

// The owner check through polkit: the action `<identifier>.unlock`, whose policy file
// (config/polkit/<identifier>.policy) is installed with the program, asks the user at the machine
// to authenticate as themselves (password or fingerprint, as the system is set up).
class PolkitOwnerAuth : public platform::OwnerAuth {
 public:
  explicit PolkitOwnerAuth(std::string_view identifier)
      : action_id_(std::string(identifier) + ".unlock"),
        policy_file_(std::string(identifier) + ".policy") {}

  Result<void> confirm_owner(const std::string& reason) override;

 private:
  std::string action_id_;
  std::string policy_file_;
};

}  // namespace journaling_app::shell
