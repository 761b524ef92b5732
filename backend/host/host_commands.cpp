#include "host/host_commands.h"

#include "host/autostart.h"
#include "host/shortcut.h"
#include "host/window_actions.h"
#include "platform/url_opener.h"

namespace journaling_app::commands {

using util::Json;

namespace {

ipc::Reply window_reply(const host::WindowResult& result) {
  if (!result) return ipc::envelope_error(result.error().code, result.error().message);
  return ipc::envelope_ok();
}

constexpr const char* kNoAutostart = "no launch-at-login service is available";
constexpr const char* kNoShortcuts = "no global shortcut service is available";

}  // namespace

ipc::Reply focus_window(const ipc::Call& call) {
  return window_reply(host::show_and_focus(call.app().window));
}

ipc::Reply toggle_window_visibility(const ipc::Call& call) {
  return window_reply(host::toggle_visibility(call.app().window));
}

ipc::Reply set_autostart_enabled(const ipc::Call& call) {
  const bool enabled = call.boolean("enabled");
  platform::Autostart* service = call.app().autostart;
  const auto code =
      enabled ? ipc::codes::AUTOSTART_ENABLE_ERROR : ipc::codes::AUTOSTART_DISABLE_ERROR;
  const std::string prefix =
      enabled ? "Failed to enable autostart: " : "Failed to disable autostart: ";
  if (service == nullptr) return ipc::envelope_error(code, prefix + kNoAutostart);
  if (auto r = enabled ? service->enable() : service->disable(); !r)
    return ipc::envelope_error(code, prefix + r.error().message);
  return ipc::envelope_ok({{"enabled", enabled}});
}

ipc::Reply get_autostart_enabled(const ipc::Call& call) {
  const std::string prefix = "Failed to check autostart status: ";
  platform::Autostart* service = call.app().autostart;
  if (service == nullptr)
    return ipc::envelope_error(ipc::codes::AUTOSTART_CHECK_ERROR, prefix + kNoAutostart);
  auto enabled = service->is_enabled();
  if (!enabled)
    return ipc::envelope_error(ipc::codes::AUTOSTART_CHECK_ERROR, prefix + enabled.error().message);
  return ipc::envelope_ok({{"enabled", *enabled}});
}

ipc::Reply open_url(const ipc::Call& call) {
  auto failure = [](const std::string& message) {
    return ipc::resolve(
        Json{{"code", ipc::codes::OPEN_URL_ERROR}, {"error", message}, {"success", false}});
  };
  const std::string url = call.text("url");
  // Only web, mail and phone addresses leave the program; anything else could start a local file
  // or an arbitrary handler.
  if (!platform::is_openable_url(url))
    return failure("Only absolute http, https, mailto: and tel: addresses can be opened");
  platform::UrlOpener* opener = call.app().urls;
  if (opener == nullptr) return failure("No URL opener is available");
  if (auto r = opener->open(url); !r) return failure(r.error().message);
  return ipc::resolve(Json{{"success", true}});
}

ipc::Reply register_global_shortcut(const ipc::Call& call) {
  const std::string text = call.text("shortcut");
  auto parsed = parse_shortcut_string(text);
  if (!parsed)
    return ipc::envelope_error(ipc::codes::INVALID_SHORTCUT,
                               "Invalid shortcut format: " + parsed.error().message);
  const std::string prefix = "Failed to register shortcut: ";
  platform::ShortcutService* service = call.app().shortcuts;
  if (service == nullptr)
    return ipc::envelope_error(ipc::codes::REGISTRATION_FAILED, prefix + kNoShortcuts);
  (void)service->unregister_all();  // a failure here does not stop the registration
  platform::Platform& app = call.app();
  auto registered = service->register_shortcut(
      *parsed,
      [&app](const ParsedShortcut&, platform::KeyState) { on_quick_access_shortcut(app); });
  if (!registered)
    return ipc::envelope_error(ipc::codes::REGISTRATION_FAILED,
                               prefix + registered.error().message);
  return ipc::envelope_ok(
      {{"message", "Global shortcut registered successfully"}, {"shortcut", text}});
}

ipc::Reply unregister_global_shortcut(const ipc::Call& call) {
  const std::string prefix = "Failed to unregister shortcuts: ";
  platform::ShortcutService* service = call.app().shortcuts;
  if (service == nullptr)
    return ipc::envelope_error(ipc::codes::UNREGISTRATION_FAILED, prefix + kNoShortcuts);
  if (auto r = service->unregister_all(); !r)
    return ipc::envelope_error(ipc::codes::UNREGISTRATION_FAILED, prefix + r.error().message);
  return ipc::envelope_ok({{"message", "All global shortcuts unregistered"}});
}

ipc::Reply trigger_quick_journal_access(const ipc::Call& call) {
  return ipc::resolve(journaling_app::trigger_quick_journal_access(call.app()));
}

std::span<const ipc::CommandSpec> host_command_rows() {
  using namespace ipc::rows;
  static const std::vector<ipc::CommandSpec> kRows = {
      {"focus_window", {}, G::App, A::Envelope, focus_window},
      {"toggle_window_visibility", {}, G::App, A::Envelope, toggle_window_visibility},
      {"set_autostart_enabled", {{"enabled", Boolean}}, G::App, A::Envelope, set_autostart_enabled},
      {"get_autostart_enabled", {}, G::App, A::Envelope, get_autostart_enabled},
      {"open_url", {{"url", Text}}, G::Nothing, A::Own, open_url},
      {"register_global_shortcut",
       {{"shortcut", Text}},
       G::App,
       A::Envelope,
       register_global_shortcut},
      {"unregister_global_shortcut", {}, G::App, A::Envelope, unregister_global_shortcut},
      {"trigger_quick_journal_access", {}, G::App, A::Envelope, trigger_quick_journal_access},
  };
  return kRows;
}

}  // namespace journaling_app::commands
