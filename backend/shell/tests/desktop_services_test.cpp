// The desktop services against the real desktop pieces. Run through ctest, which starts each
// group where it can run: the X11 tests on a private display, the Secret Service tests in a
// private D-Bus session.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "auth/auth_commands.h"
#include "platform/owner_auth.h"
#include "shell/polkit_owner_auth.h"
#include "shell/secret_keychain.h"
#include "shell/x11_shortcuts.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"

namespace journaling_app::shell {
namespace {

using namespace std::chrono_literals;
using platform::KeyState;
using testing::TempDir;

// Runs a program to its end; true when it exited with status 0.
bool run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  gint status = -1;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, nullptr))
    return false;
  return g_spawn_check_wait_status(status, nullptr);
}

// Turns the main loop until `done` or the timeout.
template <typename F>
bool pump_until(F done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// ---- Global shortcut: a key grab on the X display ------------------------------------------

class X11Shortcuts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display (run through ctest)";
    g_main_context_acquire(nullptr);  // this thread is the main thread
  }

  void SetUp() override {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
  }
  void TearDown() override { (void)service.unregister_all(); }

  Result<void> register_text(const std::string& text) {
    auto parsed = parse_shortcut_string(text);
    if (!parsed) return std::unexpected(parsed.error());
    return service.register_shortcut(
        *parsed, [this](const ParsedShortcut&, KeyState state) { reports.push_back(state); });
  }
  // xdotool's key names, one keystroke.
  void press(const std::string& keys) {
    ASSERT_TRUE(run({"xdotool", "key", "--clearmodifiers", keys})) << keys;
  }
  bool got(std::size_t count) {
    return pump_until([&] { return reports.size() >= count; });
  }
  // Nothing more arrives for a moment.
  bool quiet(std::size_t count) {
    return !pump_until([&] { return reports.size() > count; }, 400ms);
  }

  X11ShortcutService service;
  std::vector<KeyState> reports;
};

TEST_F(X11Shortcuts, OneKeystrokeReportsPressThenRelease) {
  ASSERT_TRUE(register_text("CmdOrCtrl+Shift+J"));
  press("ctrl+shift+j");
  ASSERT_TRUE(got(2));
  EXPECT_EQ(reports, (std::vector{KeyState::Pressed, KeyState::Released}));
  EXPECT_TRUE(quiet(2));

  // Other combinations of the same key are not ours.
  press("ctrl+j");
  press("shift+j");
  EXPECT_TRUE(quiet(2));
}

TEST_F(X11Shortcuts, TheDefaultChordTakesSuperAndLeavesTheTerminalKeyAlone) {
  // Ctrl+Alt+T opens a terminal on common desktops; the default chord names Ctrl as well as
  // CmdOrCtrl, so it is Super+Ctrl+Alt+T here.
  ASSERT_TRUE(register_text("CmdOrCtrl+Alt+Ctrl+T"));
  press("ctrl+alt+t");
  EXPECT_TRUE(quiet(0));
  press("super+ctrl+alt+t");
  ASSERT_TRUE(got(2));
  EXPECT_TRUE(quiet(2));

  // Cmd alone is Super too, and a held Super is part of the chord: Super+J is not Ctrl+J.
  reports.clear();
  ASSERT_TRUE(register_text("Cmd+J"));
  press("ctrl+j");
  press("super+shift+j");
  EXPECT_TRUE(quiet(0));
  press("super+j");
  EXPECT_TRUE(got(2));
}

TEST_F(X11Shortcuts, KeysArePhysicalPositionsWhateverTheLayout) {
  // On a German layout the key where a US keyboard has Z types "y".
  ASSERT_TRUE(run({"setxkbmap", "de"}));
  ASSERT_TRUE(register_text("Ctrl+Shift+Z"));
  press("ctrl+shift+z");  // the key labelled Z there sits where Y is on a US keyboard
  const bool elsewhere = quiet(0);
  press("ctrl+shift+y");
  const bool fired = got(2);
  ASSERT_TRUE(run({"setxkbmap", "us"}));
  EXPECT_TRUE(elsewhere);
  EXPECT_TRUE(fired);
}

TEST_F(X11Shortcuts, CapsLockAndNumLockDoNotStopTheShortcut) {
  ASSERT_TRUE(register_text("Ctrl+Alt+T"));
  for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
    SCOPED_TRACE(lock);
    reports.clear();
    press(lock);  // on
    ASSERT_TRUE(run({"xdotool", "key", "ctrl+alt+t"}));
    EXPECT_TRUE(got(2));
    press(lock);  // off again
  }
}

TEST_F(X11Shortcuts, AGrabHeldByAnotherClientIsRefusedWithTheReason) {
  // A second client takes Ctrl+Shift+K first.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const int keycode = XKeysymToKeycode(other, XStringToKeysym("k"));
  XGrabKey(other, keycode, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);

  auto refused = register_text("Ctrl+Shift+K");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("the key combination is taken by another program (X "
                                          "error: BadAccess",
                                          0),
            0u)
      << refused.error().message;

  // Nothing of ours is left behind: once the other client lets go, the same shortcut works.
  XUngrabKey(other, keycode, ControlMask | ShiftMask, DefaultRootWindow(other));
  XCloseDisplay(other);
  ASSERT_TRUE(register_text("Ctrl+Shift+K"));
  press("ctrl+shift+k");
  EXPECT_TRUE(got(2));
}

TEST_F(X11Shortcuts, ReplacedAndUnregisteredShortcutsStopFiring) {
  ASSERT_TRUE(register_text("Ctrl+Shift+J"));
  ASSERT_TRUE(register_text("Ctrl+Shift+F5"));
  press("ctrl+shift+j");
  EXPECT_TRUE(quiet(0));
  press("ctrl+shift+F5");
  ASSERT_TRUE(got(2));

  ASSERT_TRUE(service.unregister_all());
  ASSERT_TRUE(service.unregister_all());  // nothing left: still fine
  press("ctrl+shift+F5");
  EXPECT_TRUE(quiet(2));
}

TEST_F(X11Shortcuts, RegistrationFromAWorkerRunsOnTheMainLoop) {
  std::optional<Result<void>> result;
  std::thread worker([&] { result = register_text("Ctrl+Alt+Shift+9"); });
  ASSERT_TRUE(pump_until([&] { return result.has_value(); }));
  worker.join();
  ASSERT_TRUE(*result) << result->error().message;
  press("ctrl+alt+shift+9");
  EXPECT_TRUE(got(2));
}

TEST_F(X11Shortcuts, AWaylandSessionIsRefusedWithAClearText) {
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  auto refused = register_text("Ctrl+Shift+J");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("Wayland session"), std::string::npos);
  unsetenv("XDG_SESSION_TYPE");
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_FALSE(register_text("Ctrl+Shift+J"));
}

// ---- Keychain: a private gnome-keyring in this D-Bus session -------------------------------

class SecretServiceKeyring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through ctest";
    home_ = new TempDir();
    // The keyring lives in the temp home, never in the user's.
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
      setenv(var, home_->path().c_str(), 1);
    chmod(home_->path().c_str(), 0700);

    // A login keyring with a password is created, unlocked and made the default collection.
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--components=secrets",
                          "--unlock", nullptr};
    gint input = -1;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                         G_SPAWN_SEARCH_PATH, nullptr, nullptr, &daemon_, &input,
                                         nullptr, nullptr, &error))
        << error->message;
    ASSERT_EQ(write(input, "tavrin-test", 11), 11);
    close(input);

    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    // Asked without starting anything: an activated second daemon would have no login keyring.
    auto default_collection = [bus]() -> std::string {
      GVariant* owner = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), nullptr,
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      gboolean has_owner = FALSE;
      if (owner) {
        g_variant_get(owner, "(b)", &has_owner);
        g_variant_unref(owner);
      }
      if (!has_owner) return "";
      GVariant* alias = g_dbus_connection_call_sync(
          bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
          "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), nullptr,
          G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
      if (!alias) return "";
      const char* path = nullptr;
      g_variant_get(alias, "(&o)", &path);
      std::string out = path;
      g_variant_unref(alias);
      return out == "/" ? "" : out;
    };
    ASSERT_TRUE(pump_until([&] { return !default_collection().empty(); }, 20s))
        << "gnome-keyring-daemon gave no default collection";
    g_object_unref(bus);
  }

  static void TearDownTestSuite() {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
    delete home_;
  }

  // How many items the Secret Service holds under these two names.
  static std::size_t items_named(std::string_view service, std::string_view account) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", std::string(service).c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", std::string(account).c_str());
    GVariant* found = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "SearchItems", g_variant_new("(a{ss})", &attributes),
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
    g_object_unref(bus);
    if (found == nullptr) return 0;
    GVariant* unlocked = g_variant_get_child_value(found, 0);
    GVariant* locked = g_variant_get_child_value(found, 1);
    const std::size_t count = g_variant_n_children(unlocked) + g_variant_n_children(locked);
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(found);
    return count;
  }

  static constexpr std::string_view kService = "com.tavrin.journaling";
  static constexpr std::string_view kAccount = "database_key";
  SecretServiceKeychain keychain;

 private:
  static inline TempDir* home_ = nullptr;
  static inline GPid daemon_ = 0;
};

TEST_F(SecretServiceKeyring, StoresReplacesReadsAndClearsOneItem) {
  EXPECT_EQ(keychain.get(kService, kAccount).error().message, platform::Keychain::kItemNotFound);
  ASSERT_TRUE(keychain.set(kService, kAccount, "first"));
  EXPECT_EQ(keychain.get(kService, kAccount), "first");
  ASSERT_TRUE(keychain.set(kService, kAccount, "second"));
  EXPECT_EQ(keychain.get(kService, kAccount), "second");

  // Replaced in place: one item carries the two names.
  EXPECT_EQ(items_named(kService, kAccount), 1u);

  // Other service and account names are other items; bytes need not be text.
  const std::string binary("\xFF\x00\xFE", 3);
  ASSERT_TRUE(keychain.set("com.tavrin.journaling.ai", "api_key", binary));
  EXPECT_EQ(keychain.get("com.tavrin.journaling.ai", "api_key"), binary);
  EXPECT_EQ(keychain.get(kService, kAccount), "second");

  ASSERT_TRUE(keychain.remove(kService, kAccount));
  EXPECT_EQ(keychain.get(kService, kAccount).error().message, platform::Keychain::kItemNotFound);
  EXPECT_EQ(keychain.remove(kService, kAccount).error().message, platform::Keychain::kItemNotFound);
  EXPECT_EQ(keychain.get("com.tavrin.journaling.ai", "api_key"), binary);
  ASSERT_TRUE(keychain.remove("com.tavrin.journaling.ai", "api_key"));
}

TEST_F(SecretServiceKeyring, AppLockSetsUpAndUnlocksThroughTheRealKeyring) {
  TempDir data;
  platform::ScriptedOwnerAuth owner;
  platform::Platform platform;
  platform.keychain = &keychain;
  platform.owner_auth = &owner;
  const AppState state{"", data.path().string()};
  testing::CommandRunner runner(commands::auth_command_rows(), ManagedState{"", state}, platform);

  ASSERT_EQ(runner.call("auth_setup", {{"passphrase", "p"}})->text(),
            R"({"data":{"configured":true},"success":true})");
  const auto stored = keychain.get(kService, kAccount);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 64u);
  EXPECT_EQ(runner.call("auth_check_configured")->text(),
            R"({"data":{"configured":true},"success":true})");
  EXPECT_EQ(runner.call("auth_unlock")->text(), R"({"data":{"unlocked":true},"success":true})");
  EXPECT_EQ(state.key_slot->encryption_key()->view(), *stored);
  ASSERT_TRUE(keychain.remove(kService, kAccount));
}

// ---- Owner check: polkit as this machine has it ---------------------------------------------

TEST(PolkitOwnerAuth, AMissingActionOrPolkitIsAClearRefusal) {
  // No policy file names this action, wherever polkit runs; where it does not, that is said.
  PolkitOwnerAuth auth("com.example.not-installed");
  auto answer = auth.confirm_owner("Unlock your journal");
  ASSERT_FALSE(answer);
  const std::string& text = answer.error().message;
  EXPECT_TRUE(text.starts_with("polkit is not available: ") ||
              text ==
                  "the polkit action com.example.not-installed.unlock is not installed "
                  "(install config/polkit/com.example.not-installed.policy into the system's "
                  "polkit actions folder)")
      << text;
}

}  // namespace
}  // namespace journaling_app::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
