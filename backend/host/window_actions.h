#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/json.h"

namespace journaling_app::platform {
class WindowControl;
struct Platform;
}  // namespace journaling_app::platform

namespace journaling_app::host {

// A failed step on the main window: its envelope code and message.
struct WindowFailure {
  std::string_view code;
  std::string message;
};

using WindowResult = std::expected<void, WindowFailure>;

// Shows the main window, then gives it the keyboard focus; stops at the first failure.
WindowResult show_and_focus(platform::WindowControl* window);

// Hides a visible main window; shows and focuses a hidden one, or one whose state is unknown.
WindowResult toggle_visibility(platform::WindowControl* window);

}  // namespace journaling_app::host

namespace journaling_app {

inline constexpr std::string_view kQuickJournalAccessEvent = "quick-journal-access";

// The quick-access action: show and focus the main window, then tell the page with
// "quick-journal-access". Answers with the result envelope's value.
util::Json trigger_quick_journal_access(platform::Platform& app);

// The handler given to the shortcut service: starts the quick-access action as a task of the
// worker pool and returns at once; the task's answer is dropped.
void on_quick_access_shortcut(platform::Platform& app);

}  // namespace journaling_app
