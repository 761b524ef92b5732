/*
 * Runs the host commands for the window, global shortcuts, autostart and link opening through a
 * CommandRunner and compares their JSON answers. In most tests fakes take the place of the
 * platform services: a test sets their failure fields, makes a call and then reads what the fake
 * recorded. The longest path is the shortcut's: a registered chord fires in the fake, tasks show
 * and focus the window, and an event travels over the bus to PageEvents. One test puts the real
 * XdgAutostart behind the commands, and the last gives them no services at all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "host/autostart.h"
#include "host/host_commands.h"
#include "ipc/event_bus.h"
#include "support/fake_platform.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"

namespace journaling_app {
namespace {

using testing::CommandRunner;
using testing::FakeAutostart;
using testing::FakeShortcuts;
using testing::FakeWindow;
using testing::RecordingUrlOpener;
using testing::TempDir;
using util::Json;
using Calls = std::vector<std::string>;

// Events the page would receive, with a way to wait for them.
struct PageEvents {
  ipc::EventBus bus;
  // Events can arrive from a worker while the test thread waits, so the sink changes names under
  // this lock.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> names;

  PageEvents() {
    // The sink captures this, so the object must stay where it was built. The payload is ignored,
    // as the tests compare names only.
    bus.set_sink([this](const std::string& name, const Json&) {
      std::lock_guard lock(mutex);
      names.push_back(name);
      arrived.notify_all();
    });
  }
  // Counts the events since construction, not since the last wait, because names is not cleared in
  // between. False means the time ran out.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // Long enough that no load reaches it: the events do come.
    return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return names.size() >= count; });
  }
};

// Each test gets fresh fakes wired into one Platform. The runner is declared last and so destroyed
// first, before the fakes its commands point at.
struct DesktopCommands : ::testing::Test {
  FakeWindow window;
  FakeAutostart autostart;
  FakeShortcuts shortcuts;
  RecordingUrlOpener urls;
  PageEvents page;
  std::unique_ptr<CommandRunner> runner;

  // A test may call this again by hand to get a new runner over the same fakes, which keep their
  // settings, recorded events and listeners.
  void SetUp() override {
    platform::Platform platform;
    platform.window = &window;
    platform.autostart = &autostart;
    platform.shortcuts = &shortcuts;
    platform.urls = &urls;
    platform.events = &page.bus;
    runner =
        std::make_unique<CommandRunner>(commands::host_command_rows(), ManagedState{}, platform);
  }
  // A command that fails still resolves, with an envelope whose success is false. Calls that are
  // meant to be rejected must therefore go through runner->call instead.
  std::string call(const std::string& name, const Json& args = Json::object()) {
    auto r = runner->call(name, args);
    EXPECT_TRUE(r->resolved()) << r->text();
    return r->text();
  }
};

// Answers are compared as text, so the sorted order of the keys is part of what is expected.
constexpr const char* kOk = R"({"data":null,"success":true})";
constexpr const char* kNotFound =
    R"({"code":"WINDOW_NOT_FOUND","error":"Main window not found","success":false})";

TEST_F(DesktopCommands, WindowCommandsReportEachFailingStep) {
  // state: "shown", "hidden", "unknown" (the question fails) or "missing"; fails: the step that
  // fails; code: the answer's, empty for success.
  struct Case {
    const char* command;
    const char* state;
    const char* fails;
    const char* code;
    Calls calls;
  } cases[] = {
      {"focus_window", "hidden", "", "", {"show", "focus"}},
      {"focus_window", "shown", "", "", {"show", "focus"}},
      {"focus_window", "missing", "", "WINDOW_NOT_FOUND", {}},
      {"focus_window", "hidden", "show", "WINDOW_SHOW_ERROR", {"show"}},
      {"focus_window", "hidden", "focus", "WINDOW_FOCUS_ERROR", {"show", "focus"}},
      {"toggle_window_visibility", "shown", "", "", {"hide"}},
      {"toggle_window_visibility", "hidden", "", "", {"show", "focus"}},
      {"toggle_window_visibility", "unknown", "", "", {"show", "focus"}},
      {"toggle_window_visibility", "missing", "", "WINDOW_NOT_FOUND", {}},
      {"toggle_window_visibility", "shown", "hide", "WINDOW_HIDE_ERROR", {"hide"}},
      {"toggle_window_visibility", "hidden", "show", "WINDOW_SHOW_ERROR", {"show"}},
      {"toggle_window_visibility", "unknown", "focus", "WINDOW_FOCUS_ERROR", {"show", "focus"}},
  };
  for (const auto& c : cases) {
    const std::string state = c.state, fails = c.fails;
    SCOPED_TRACE(std::string(c.command) + " " + state + " " + fails);
    // All the settings are written anew in each round, so a failure from one case does not leak
    // into the next.
    window.present = state != "missing";
    // The unknown state is an error in place of a bool. Toggling then acts as for a hidden window
    // and shows it.
    window.visible = state == "unknown" ? Result<bool>(std::unexpected(Error{"no answer"}))
                                        : Result<bool>(state == "shown");
    // This one is a plain flag and the fake supplies the text "cannot show"; the other two carry
    // their own text.
    window.fail_show = fails == "show";
    window.fail_hide = fails == "hide" ? std::optional<std::string>("cannot hide") : std::nullopt;
    window.fail_focus = fails == "focus" ? std::optional<std::string>("no focus") : std::nullopt;

    const std::string code = c.code;
    const std::map<std::string, std::string> messages = {
        {"", ""},
        {"WINDOW_NOT_FOUND", "Main window not found"},
        {"WINDOW_SHOW_ERROR", "cannot show"},
        {"WINDOW_HIDE_ERROR", "cannot hide"},
        {"WINDOW_FOCUS_ERROR", "no focus"}};
    // A failing hide, for example, must give code WINDOW_HIDE_ERROR with error "cannot hide". The
    // map is consulted only for failures.
    EXPECT_EQ(call(c.command), code.empty() ? kOk
                                            : R"({"code":")" + code + R"(","error":")" +
                                                  messages.at(code) + R"(","success":false})");
    // A failing step is recorded as well and ends the sequence, so a failing show leaves just
    // "show". Taking the calls also empties the list for the next case.
    EXPECT_EQ(window.take_calls(), c.calls);
  }
  EXPECT_TRUE(page.names.empty());
}

TEST_F(DesktopCommands, QuickAccessShowsFocusesThenTellsThePage) {
  EXPECT_EQ(call("trigger_quick_journal_access"), kOk);  // nobody listens yet: dropped, not held
  EXPECT_TRUE(page.names.empty());
  // From here on the bus has a listener, so only the second call's event arrives, although both
  // calls show and focus the window.
  page.bus.listen("quick-journal-access");
  EXPECT_EQ(call("trigger_quick_journal_access"), kOk);
  EXPECT_EQ(window.take_calls(), (Calls{"show", "focus", "show", "focus"}));
  EXPECT_EQ(page.names, Calls{"quick-journal-access"});

  // The event comes after the focus step, so a failure here leaves the page untold.
  window.fail_focus = "no focus";
  EXPECT_EQ(call("trigger_quick_journal_access"),
            R"({"code":"WINDOW_FOCUS_ERROR","error":"no focus","success":false})");
  // The focus failure is still set, but the missing window is noticed first and decides the code.
  window.present = false;
  EXPECT_EQ(call("trigger_quick_journal_access"), kNotFound);
  EXPECT_EQ(page.names.size(), 1u);

  // No page to tell.
  FakeWindow alone;
  // Only the window is provided. Its steps succeed, so the absent event bus is what makes the call
  // fail.
  platform::Platform platform;
  platform.window = &alone;
  CommandRunner without_page(commands::host_command_rows(), ManagedState{}, platform);
  EXPECT_EQ(without_page.call("trigger_quick_journal_access")->text(),
            R"({"code":"EVENT_EMIT_ERROR","error":"No web view is attached to receive events",)"
            R"("success":false})");
}

TEST_F(DesktopCommands, ShortcutRegistrationReplacesKeepsOrDropsTheEarlierOne) {
  // The answer echoes the text as it was sent, spaces included, while the service receives the
  // parsed chord.
  EXPECT_EQ(call("register_global_shortcut", {{"shortcut", " Cmd + Shift + j "}}),
            R"({"data":{"message":"Global shortcut registered successfully",)"
            R"("shortcut":" Cmd + Shift + j "},"success":true})");
  const ParsedShortcut first{kCommand | kShift, "KeyJ"};
  EXPECT_EQ(shortcuts.registered(), first);

  // Not parsable: the earlier shortcut stays.
  EXPECT_EQ(call("register_global_shortcut", {{"shortcut", "CmdOrCtrl+Alt+Ctrl+Up"}}),
            R"({"code":"INVALID_SHORTCUT","error":"Invalid shortcut format: Unsupported key: up",)"
            R"("success":false})");
  // Holds because the text is parsed before the service is asked to drop anything.
  EXPECT_EQ(shortcuts.registered(), first);

  // Refused by the service: nothing stays.
  shortcuts.fail_register = "already taken by another program";
  EXPECT_EQ(call("register_global_shortcut", {{"shortcut", "Ctrl+T"}}),
            R"({"code":"REGISTRATION_FAILED","error":"Failed to register shortcut: already taken )"
            R"(by another program","success":false})");
  // The earlier chord went with the unregister-all that comes before registering, and the new one
  // was refused.
  EXPECT_FALSE(shortcuts.registered());

  // A failing unregister-all before registering is ignored.
  shortcuts.fail_register.reset();
  shortcuts.fail_unregister = "X went away";
  EXPECT_TRUE(Json::parse(call("register_global_shortcut", {{"shortcut", "F5"}}))["success"]);
  // A key without modifiers is a valid shortcut, with 0 as its modifier set.
  EXPECT_EQ(shortcuts.registered(), (ParsedShortcut{0, "F5"}));
  // The failure that registering ignores is reported here, where unregistering is the whole
  // request.
  EXPECT_EQ(call("unregister_global_shortcut"),
            R"({"code":"UNREGISTRATION_FAILED","error":"Failed to unregister shortcuts: X went )"
            R"(away","success":false})");
  shortcuts.fail_unregister.reset();
  EXPECT_EQ(call("unregister_global_shortcut"),
            R"({"data":{"message":"All global shortcuts unregistered"},"success":true})");
  EXPECT_FALSE(shortcuts.registered());
}

TEST_F(DesktopCommands, OneKeystrokeRunsTheQuickAccessActionTwice) {
  page.bus.listen("quick-journal-access");
  ASSERT_TRUE(
      Json::parse(call("register_global_shortcut", {{"shortcut", "Ctrl+Alt+T"}}))["success"]);
  // Press and release each run the action, so one keystroke gives two events and two show and
  // focus pairs.
  ASSERT_TRUE(shortcuts.fire(platform::KeyState::Pressed));
  ASSERT_TRUE(shortcuts.fire(platform::KeyState::Released));
  // The action runs as a task, which may still be going on after fire has returned, so the test
  // waits for its events.
  ASSERT_TRUE(page.wait_for(2));
  EXPECT_EQ(page.names, (Calls{"quick-journal-access", "quick-journal-access"}));
  runner.reset();  // drains the tasks
  EXPECT_EQ(window.take_calls(), (Calls{"show", "focus", "show", "focus"}));

  // With the window gone nothing happens and nothing reaches the page.
  SetUp();
  // The new runner shares the window and the page with the first half, so two names are already
  // recorded and the listener is still there.
  window.present = false;
  ASSERT_TRUE(
      Json::parse(call("register_global_shortcut", {{"shortcut", "Ctrl+Alt+T"}}))["success"]);
  ASSERT_TRUE(shortcuts.fire(platform::KeyState::Pressed));
  // There is no event to wait for this time. Destroying the runner finishes the task, which makes
  // the count below final.
  runner.reset();
  EXPECT_EQ(page.names.size(), 2u);
}

TEST_F(DesktopCommands, AutostartCommandsAnswerWithTheServiceState) {
  EXPECT_EQ(call("get_autostart_enabled"), R"({"data":{"enabled":false},"success":true})");
  EXPECT_EQ(call("set_autostart_enabled", {{"enabled", true}}),
            R"({"data":{"enabled":true},"success":true})");
  EXPECT_EQ(call("get_autostart_enabled"), R"({"data":{"enabled":true},"success":true})");
  EXPECT_EQ(call("set_autostart_enabled", {{"enabled", false}}),
            R"({"data":{"enabled":false},"success":true})");
  EXPECT_FALSE(autostart.enabled);

  // Each letter must come back at the end of its own command's message, so a mix-up between the
  // three failures would show.
  autostart.fail_enable = "e";
  autostart.fail_disable = "d";
  autostart.fail_check = "c";
  EXPECT_EQ(call("set_autostart_enabled", {{"enabled", true}}),
            R"({"code":"AUTOSTART_ENABLE_ERROR","error":"Failed to enable autostart: e",)"
            R"("success":false})");
  EXPECT_EQ(call("set_autostart_enabled", {{"enabled", false}}),
            R"({"code":"AUTOSTART_DISABLE_ERROR","error":"Failed to disable autostart: d",)"
            R"("success":false})");
  EXPECT_EQ(call("get_autostart_enabled"),
            R"({"code":"AUTOSTART_CHECK_ERROR","error":"Failed to check autostart status: c",)"
            R"("success":false})");
  // A string is no boolean: the call is rejected before the body runs.
  EXPECT_FALSE(runner->call("set_autostart_enabled", {{"enabled", "true"}})->resolved());
}

TEST(AutostartCommands, RoundTripThroughTheXdgEntry) {
  TempDir home;
  const auto entry = home.path() / "autostart" / "com.example.app.desktop";
  // The real service stands behind the commands here, so enabling and disabling must create and
  // remove a file.
  host::XdgAutostart autostart(entry, "/opt/Tavrin App/tavrin", "Tavrin");
  platform::Platform platform;
  platform.autostart = &autostart;
  CommandRunner runner(commands::host_command_rows(), ManagedState{}, platform);
  EXPECT_EQ(runner.call("set_autostart_enabled", {{"enabled", true}})->text(),
            R"({"data":{"enabled":true},"success":true})");
  EXPECT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(runner.call("get_autostart_enabled")->text(),
            R"({"data":{"enabled":true},"success":true})");
  EXPECT_EQ(runner.call("set_autostart_enabled", {{"enabled", false}})->text(),
            R"({"data":{"enabled":false},"success":true})");
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(DesktopCommands, OpenUrlHandsOnlyWebMailAndPhoneAddressesToTheOpener) {
  // The success answer has no data key, unlike the null data of the window commands.
  for (const char* url : {"https://example.com/a?b#c", "mailto:me@example.com", "tel:5551234"}) {
    EXPECT_EQ(call("open_url", {{"url", url}}), R"({"success":true})") << url;
  }
  EXPECT_EQ(urls.opened,
            (Calls{"https://example.com/a?b#c", "mailto:me@example.com", "tel:5551234"}));

  // Local paths, script addresses, the app's own scheme, an option-like word and the empty text
  // all get the same answer.
  for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "--help",
                          "tavrin://localhost/index.html", ""}) {
    EXPECT_EQ(call("open_url", {{"url", url}}),
              R"({"code":"OPEN_URL_ERROR","error":"Only absolute http, https, mailto: and tel: )"
              R"(addresses can be opened","success":false})")
        << url;
  }
  // Still the three from the first loop: an address is checked before the opener is called.
  EXPECT_EQ(urls.opened.size(), 3u);

  // With an accepted address the failure comes from the opener, and its text is passed on
  // unchanged.
  urls.fail_open = "xdg-open: No such file or directory";
  EXPECT_EQ(call("open_url", {{"url", "https://example.com"}}),
            R"({"code":"OPEN_URL_ERROR","error":"xdg-open: No such file or directory",)"
            R"("success":false})");
}

TEST(DesktopCommandsWithoutServices, AnswerWithTheirFailureCodes) {
  // No platform is passed, so each command must notice its missing service and answer with a code
  // instead of using it.
  CommandRunner runner(commands::host_command_rows(), ManagedState{});
  const std::pair<const char*, const char*> cases[] = {
      {"focus_window", "WINDOW_NOT_FOUND"},
      {"toggle_window_visibility", "WINDOW_NOT_FOUND"},
      {"trigger_quick_journal_access", "WINDOW_NOT_FOUND"},
      {"get_autostart_enabled", "AUTOSTART_CHECK_ERROR"},
      {"unregister_global_shortcut", "UNREGISTRATION_FAILED"},
  };
  for (const auto& [command, code] : cases)
    EXPECT_EQ(runner.call(command)->json()["code"], code) << command;
  // The chord has to be valid, since a bad one would answer INVALID_SHORTCUT before the missing
  // service matters.
  EXPECT_EQ(runner.call("register_global_shortcut", {{"shortcut", "Ctrl+J"}})->json()["code"],
            "REGISTRATION_FAILED");
  // A refused address has the same code, so only an accepted one tests the missing opener.
  EXPECT_EQ(runner.call("open_url", {{"url", "https://example.com"}})->json()["code"],
            "OPEN_URL_ERROR");
}

}  // namespace
}  // namespace journaling_app
