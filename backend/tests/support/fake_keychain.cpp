/*
 * Keeps secrets in a map keyed by service and account together, with one mutex around every
 * operation. The overrides look at their failure text before touching the map, so a forced failure
 * leaves the items as they were.
 */
#include "support/fake_keychain.h"

namespace journaling_app::testing {

Result<void> FakeKeychain::set(std::string_view service, std::string_view account,
                               std::string_view value) {
  std::lock_guard lock(mutex_);
  if (fail_set) return fail(*fail_set);
  items_[{std::string(service), std::string(account)}] = std::string(value);
  return ok();
}

Result<std::string> FakeKeychain::get(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (fail_get) return fail(*fail_get);
  auto it = items_.find({std::string(service), std::string(account)});
  // Absence is an error with this text rather than an empty string, so a stored empty value stays
  // distinct from no value.
  if (it == items_.end()) return fail(std::string(kItemNotFound));
  return it->second;
}

Result<void> FakeKeychain::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (fail_remove) return fail(*fail_remove);
  // erase gives the number of items removed, 0 or 1 here, so removing the same item twice fails
  // the second time.
  if (items_.erase({std::string(service), std::string(account)}) == 0)
    return fail(std::string(kItemNotFound));
  return ok();
}

void FakeKeychain::put(std::string_view service, std::string_view account, std::string value) {
  std::lock_guard lock(mutex_);
  items_[{std::string(service), std::string(account)}] = std::move(value);
}

std::optional<std::string> FakeKeychain::item(std::string_view service,
                                              std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

}  // namespace journaling_app::testing
