/*
 * Checks what the tray menu, the tray icon and the window's close button do, using the calls a
 * FakeWindow records. Menu entries are matched by id, and quitting is handed back to the caller as
 * a TrayAction rather than carried out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tray.h"
#include "platform/window.h"
#include "support/fake_platform.h"

namespace journaling_app::host {
namespace {

using testing::FakeWindow;
using Calls = std::vector<std::string>;

// The menu as the user reads it, in order, and what choosing each entry does with a shown window.
TEST(Tray, EachMenuEntryDoesWhatItSays) {
  Calls menu;
  for (const auto& item : tray_menu_items()) {
    // A fresh shown window for each entry keeps the recorded effects apart.
    FakeWindow window;
    window.visible = true;
    std::string effect = on_tray_menu_event(item.id, &window) == TrayAction::Quit ? "quit" : "";
    // Joins the effects with spaces, so an entry that both quit and hid the window would read
    // "quit hide" and fail the comparison.
    for (const auto& call : window.calls) effect += (effect.empty() ? "" : " ") + call;
    menu.push_back(std::string(item.label) + ": " + (effect.empty() ? "nothing" : effect));
  }
  EXPECT_EQ(menu, (Calls{"Show/Hide: hide", "Quit: quit"}));
}

TEST(Tray, ShowHideAndIconClicksToggleTheWindow) {
  struct Case {
    const char* why;
    Result<bool> visible;
    bool fail_show;
    Calls expected;
  } cases[] = {
      {"visible", true, false, {"hide"}},
      {"hidden", false, false, {"show", "focus"}},
      {"unknown state", std::unexpected(Error{"no answer"}), false, {"show", "focus"}},
      {"show fails", false, true, {"show"}},
  };
  for (auto& c : cases) {
    // The same starting state goes through the menu entry and the icon click, which must behave
    // alike.
    FakeWindow menu, click;
    menu.visible = click.visible = c.visible;
    menu.fail_show = click.fail_show = c.fail_show;
    EXPECT_EQ(on_tray_menu_event("show_hide", &menu), TrayAction::Nothing);
    on_tray_icon_click(&click);
    EXPECT_EQ(menu.calls, c.expected) << c.why;
    EXPECT_EQ(click.calls, c.expected) << c.why;
  }

  FakeWindow window;
  EXPECT_EQ(on_tray_menu_event("quit", &window), TrayAction::Quit);
  EXPECT_EQ(on_tray_menu_event("other", &window), TrayAction::Nothing);
  EXPECT_TRUE(window.calls.empty());
  // With the window gone, or no window given at all, both ways do nothing and do not fail.
  window.present = false;
  on_tray_icon_click(&window);
  EXPECT_EQ(on_tray_menu_event("show_hide", nullptr), TrayAction::Nothing);
  EXPECT_TRUE(window.calls.empty());
}

TEST(Tray, ClosingHidesOnlyWhenTheIconCanBringItBack) {
  FakeWindow with_tray, without_tray;
  on_main_window_close(with_tray, true);
  // Without a tray icon a hidden window could not be brought back, so it is minimized instead.
  on_main_window_close(without_tray, false);
  EXPECT_EQ(with_tray.calls, Calls{"hide"});
  EXPECT_EQ(without_tray.calls, Calls{"minimize"});
}

}  // namespace
}  // namespace journaling_app::host
