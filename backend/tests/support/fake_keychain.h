#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/keychain.h"

namespace journaling_app::testing {

// An in-memory keychain. Each operation can be made to fail with a given text.
class FakeKeychain : public platform::Keychain {
 public:
  Result<void> set(std::string_view service, std::string_view account,
                   std::string_view value) override;
  Result<std::string> get(std::string_view service, std::string_view account) override;
  Result<void> remove(std::string_view service, std::string_view account) override;

  // Direct access for tests, bypassing the failure switches.
  void put(std::string_view service, std::string_view account, std::string value);
  std::optional<std::string> item(std::string_view service, std::string_view account) const;

  std::optional<std::string> fail_set, fail_get, fail_remove;

 private:
  using Key = std::pair<std::string, std::string>;
  mutable std::mutex mutex_;
  std::map<Key, std::string> items_;
};

}  // namespace journaling_app::testing
