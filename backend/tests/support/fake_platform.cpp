/*
 * In-memory doubles for the window, launch at login, shortcuts and the opening of addresses: each
 * keeps its state in plain members and turns a set failure into an error. The window and shortcut
 * doubles lock a mutex in their methods; the other two do not, so they need one thread at a time.
 */
#include "support/fake_platform.h"

namespace journaling_app::testing {

bool FakeWindow::exists() {
  std::lock_guard lock(mutex_);
  return present;
}

Result<bool> FakeWindow::is_visible() {
  std::lock_guard lock(mutex_);
  if (!present) return fail("the window is gone");
  return visible;
}

// Notes the call before deciding its outcome, so a failed step shows in `calls` too. It takes no
// lock: the caller holds mutex_, which cannot be locked twice.
Result<void> FakeWindow::step(const char* name, const std::optional<std::string>& failure) {
  calls.push_back(name);
  if (failure) return fail(*failure);
  return ok();
}

Result<void> FakeWindow::show() {
  std::lock_guard lock(mutex_);
  auto r = step("show", fail_show ? std::optional<std::string>("cannot show") : std::nullopt);
  if (r) visible = true;
  return r;
}

Result<void> FakeWindow::hide() {
  std::lock_guard lock(mutex_);
  auto r = step("hide", fail_hide);
  if (r) visible = false;
  return r;
}

Result<void> FakeWindow::set_focus() {
  std::lock_guard lock(mutex_);
  return step("focus", fail_focus);
}

Result<void> FakeWindow::minimize() {
  std::lock_guard lock(mutex_);
  return step("minimize", std::nullopt);
}

std::vector<std::string> FakeWindow::take_calls() {
  std::lock_guard lock(mutex_);
  return std::exchange(calls, {});
}

Result<void> FakeAutostart::enable() {
  if (fail_enable) return fail(*fail_enable);
  enabled = true;
  return ok();
}

Result<void> FakeAutostart::disable() {
  if (fail_disable) return fail(*fail_disable);
  enabled = false;
  return ok();
}

Result<bool> FakeAutostart::is_enabled() {
  if (fail_check) return fail(*fail_check);
  return enabled;
}

Result<void> FakeShortcuts::register_shortcut(const ParsedShortcut& shortcut, Handler handler) {
  std::lock_guard lock(mutex_);
  if (fail_register) return fail(*fail_register);
  // Replaces an earlier registration; a forced failure returns before this and leaves that one in
  // place.
  shortcut_ = shortcut;
  handler_ = std::move(handler);
  return ok();
}

Result<void> FakeShortcuts::unregister_all() {
  std::lock_guard lock(mutex_);
  // Cleared before the failure check, so even a failing call leaves nothing registered.
  shortcut_.reset();
  handler_ = nullptr;
  if (fail_unregister) return fail(*fail_unregister);
  return ok();
}

std::optional<ParsedShortcut> FakeShortcuts::registered() const {
  std::lock_guard lock(mutex_);
  return shortcut_;
}

bool FakeShortcuts::fire(platform::KeyState state) {
  // The handler is copied under the lock and run outside it, so it may itself register or
  // unregister without deadlocking.
  Handler handler;
  ParsedShortcut shortcut;
  {
    std::lock_guard lock(mutex_);
    if (!shortcut_) return false;
    handler = handler_;
    shortcut = *shortcut_;
  }
  handler(shortcut, state);
  return true;
}

Result<void> RecordingUrlOpener::open(const std::string& url) {
  if (fail_open) return fail(*fail_open);
  opened.push_back(url);
  return ok();
}

}  // namespace journaling_app::testing
