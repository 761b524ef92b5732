#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/shortcut.h"
#include "platform/url_opener.h"
#include "platform/window.h"

namespace journaling_app::testing {

// A main window that records what it is asked to do. A set fail_* text makes that step fail.
class FakeWindow : public platform::WindowControl {
 public:
  bool present = true;
  Result<bool> visible = false;
  bool fail_show = false;  // fails with "cannot show"
  std::optional<std::string> fail_hide, fail_focus;

  bool exists() override;
  Result<bool> is_visible() override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> minimize() override;

  std::vector<std::string> calls;  // "show", "hide", "focus", "minimize"
  std::vector<std::string> take_calls();

 private:
  Result<void> step(const char* name, const std::optional<std::string>& failure);
  std::mutex mutex_;
};

// Launch at login kept in memory; a set fail_* text makes that call fail.
class FakeAutostart : public platform::Autostart {
 public:
  bool enabled = false;
  std::optional<std::string> fail_enable, fail_disable, fail_check;

  Result<void> enable() override;
  Result<void> disable() override;
  Result<bool> is_enabled() override;
};

// Holds the registered shortcut and lets a test fire it.
class FakeShortcuts : public platform::ShortcutService {
 public:
  std::optional<std::string> fail_register, fail_unregister;

  Result<void> register_shortcut(const ParsedShortcut& shortcut, Handler handler) override;
  Result<void> unregister_all() override;

  std::optional<ParsedShortcut> registered() const;
  // Calls the handler as the system would; false when nothing is registered.
  bool fire(platform::KeyState state);

 private:
  mutable std::mutex mutex_;
  std::optional<ParsedShortcut> shortcut_;
  Handler handler_;
};

// Records the addresses it is asked to open.
class RecordingUrlOpener : public platform::UrlOpener {
 public:
  std::optional<std::string> fail_open;
  std::vector<std::string> opened;

  Result<void> open(const std::string& url) override;
};

}  // namespace journaling_app::testing
