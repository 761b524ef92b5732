#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace journaling_app::platform {
class WindowControl;
struct Platform;
}  // namespace journaling_app::platform

namespace journaling_app::host {

// Where an action on the main window stopped; the command layer gives each its code.
enum class WindowFault {
  NotFound,
  Show,
  Focus,
  Hide,
  EventEmit,  // the quick-access event reached no page
};

struct WindowFailure {
  WindowFault fault;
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
// "quick-journal-access"; stops at the first failure.
host::WindowResult trigger_quick_journal_access(const platform::Platform& app);

// The handler given to the shortcut service: starts the quick-access action as a task of the
// worker pool and returns at once; the task's answer is dropped.
void on_quick_access_shortcut(const platform::Platform& app);

}  // namespace journaling_app
