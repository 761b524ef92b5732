/*
 * Answers IPC calls that reach the desktop: window, launch at login, links and the global
 * shortcut. A handler takes what it needs from the call, acts through the call's platform and
 * turns the result into a reply. The autostart, link and shortcut services may be null, which
 * yields an error reply. The handlers keep no state of their own and become reachable through the
 * table built at the end.
 */
#include "host/host_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/autostart.h"
#include "host/shortcut.h"
#include "host/window_actions.h"
#include "platform/url_opener.h"

namespace journaling_app::commands {

using util::Json;

namespace {

constexpr std::string_view WINDOW_NOT_FOUND = "WINDOW_NOT_FOUND";
constexpr std::string_view WINDOW_SHOW_ERROR = "WINDOW_SHOW_ERROR";
constexpr std::string_view WINDOW_FOCUS_ERROR = "WINDOW_FOCUS_ERROR";
constexpr std::string_view WINDOW_HIDE_ERROR = "WINDOW_HIDE_ERROR";
constexpr std::string_view EVENT_EMIT_ERROR = "EVENT_EMIT_ERROR";
constexpr std::string_view AUTOSTART_ENABLE_ERROR = "AUTOSTART_ENABLE_ERROR";
constexpr std::string_view AUTOSTART_DISABLE_ERROR = "AUTOSTART_DISABLE_ERROR";
constexpr std::string_view AUTOSTART_CHECK_ERROR = "AUTOSTART_CHECK_ERROR";
constexpr std::string_view OPEN_URL_ERROR = "OPEN_URL_ERROR";
constexpr std::string_view INVALID_SHORTCUT = "INVALID_SHORTCUT";
constexpr std::string_view REGISTRATION_FAILED = "REGISTRATION_FAILED";
constexpr std::string_view UNREGISTRATION_FAILED = "UNREGISTRATION_FAILED";

// Without a default branch, compilers can warn when a new enumerator has no case here; the return
// after the switch covers a value that no case names.
std::string_view window_code(host::WindowFault fault) {
  using enum host::WindowFault;
  switch (fault) {
    case NotFound:
      return WINDOW_NOT_FOUND;
    case Show:
      return WINDOW_SHOW_ERROR;
    case Focus:
      return WINDOW_FOCUS_ERROR;
    case Hide:
      return WINDOW_HIDE_ERROR;
    case EventEmit:
      return EVENT_EMIT_ERROR;
  }
  return ipc::codes::INTERNAL_ERROR;
}

ipc::Reply window_reply(const host::WindowResult& result) {
  if (!result)
    return ipc::envelope_error(window_code(result.error().fault), result.error().message);
  return ipc::envelope_ok();
}

constexpr const char* kNoAutostart = "no launch-at-login service is available";
constexpr const char* kNoShortcuts = "no global shortcut service is available";

ipc::Reply focus_window(const ipc::Call& call) {
  return window_reply(host::show_and_focus(call.platform().window));
}

ipc::Reply toggle_window_visibility(const ipc::Call& call) {
  return window_reply(host::toggle_visibility(call.platform().window));
}

ipc::Reply set_autostart_enabled(const ipc::Call& call) {
  const bool enabled = call.boolean("enabled");
  platform::Autostart* service = call.platform().autostart;
  // Code and prefix are chosen up front so that a null service and a failed call report alike:
  // with enabled=false both give AUTOSTART_DISABLE_ERROR and the disable wording.
  const auto code = enabled ? AUTOSTART_ENABLE_ERROR : AUTOSTART_DISABLE_ERROR;
  const std::string prefix =
      enabled ? "Failed to enable autostart: " : "Failed to disable autostart: ";
  if (service == nullptr) return ipc::envelope_error(code, prefix + kNoAutostart);
  if (auto r = enabled ? service->enable() : service->disable(); !r)
    return ipc::envelope_error(code, prefix + r.error().message);
  // Echoes the requested value; the service is not asked again.
  return ipc::envelope_ok({{"enabled", enabled}});
}

ipc::Reply get_autostart_enabled(const ipc::Call& call) {
  const std::string prefix = "Failed to check autostart status: ";
  platform::Autostart* service = call.platform().autostart;
  if (service == nullptr) return ipc::envelope_error(AUTOSTART_CHECK_ERROR, prefix + kNoAutostart);
  auto enabled = service->is_enabled();
  // The test asks whether the check itself worked; the status is *enabled, so a switched-off
  // autostart is still a successful reply.
  if (!enabled) return ipc::envelope_error(AUTOSTART_CHECK_ERROR, prefix + enabled.error().message);
  return ipc::envelope_ok({{"enabled", *enabled}});
}

ipc::Reply open_url(const ipc::Call& call) {
  // Failures resolve the call with success=false instead of using the error envelope, in step with
  // this command's A::Own row.
  auto failure = [](const std::string& message) {
    return ipc::resolve(Json{{"code", OPEN_URL_ERROR}, {"error", message}, {"success", false}});
  };
  const std::string url = call.text("url");
  // Only web, mail and phone addresses leave the program; anything else could start a local file
  // or an arbitrary handler.
  if (!platform::is_openable_url(url))
    return failure("Only absolute http, https, mailto: and tel: addresses can be opened");
  platform::UrlOpener* opener = call.platform().urls;
  if (opener == nullptr) return failure("No URL opener is available");
  if (auto r = opener->open(url); !r) return failure(r.error().message);
  return ipc::resolve(Json{{"success", true}});
}

ipc::Reply register_global_shortcut(const ipc::Call& call) {
  const std::string text = call.text("shortcut");
  // Parsing comes before anything is unregistered, so malformed text leaves the current shortcut
  // in force.
  auto parsed = parse_shortcut_string(text);
  if (!parsed)
    return ipc::envelope_error(INVALID_SHORTCUT,
                               "Invalid shortcut format: " + parsed.error().message);
  const std::string prefix = "Failed to register shortcut: ";
  platform::ShortcutService* service = call.platform().shortcuts;
  if (service == nullptr) return ipc::envelope_error(REGISTRATION_FAILED, prefix + kNoShortcuts);
  (void)service->unregister_all();  // a failure here does not stop the registration
  const platform::Platform& app = call.platform();
  // The handler keeps a reference to the platform, not a copy, so the platform object must outlive
  // the registration; the call itself is not captured and may end first.
  auto registered = service->register_shortcut(
      *parsed,
      [&app](const ParsedShortcut&, platform::KeyState) { on_quick_access_shortcut(app); });
  if (!registered)
    return ipc::envelope_error(REGISTRATION_FAILED, prefix + registered.error().message);
  // The reply returns the text as it was given, not the parsed form.
  return ipc::envelope_ok(
      {{"message", "Global shortcut registered successfully"}, {"shortcut", text}});
}

ipc::Reply unregister_global_shortcut(const ipc::Call& call) {
  const std::string prefix = "Failed to unregister shortcuts: ";
  platform::ShortcutService* service = call.platform().shortcuts;
  if (service == nullptr) return ipc::envelope_error(UNREGISTRATION_FAILED, prefix + kNoShortcuts);
  // Here a failed removal becomes the reply, unlike in register_global_shortcut, which ignores it.
  if (auto r = service->unregister_all(); !r)
    return ipc::envelope_error(UNREGISTRATION_FAILED, prefix + r.error().message);
  return ipc::envelope_ok({{"message", "All global shortcuts unregistered"}});
}

ipc::Reply trigger_quick_journal_access(const ipc::Call& call) {
  // Qualified because the bare name would find this handler first, not the function of the same
  // name in the outer namespace.
  return window_reply(journaling_app::trigger_quick_journal_access(call.platform()));
}

}  // namespace

// Each row ties a command name to its parameters, reply form and handler, so a new handler needs a
// row here to be listed.
std::span<const ipc::CommandSpec> host_command_rows() {
  using namespace ipc::rows;
  // Built once on the first call and kept for the life of the program, so the returned span stays
  // valid; a plain local vector would leave it dangling.
  static const std::vector<ipc::CommandSpec> kRows = {
      {"focus_window", {}, G::Platform, A::Envelope, focus_window},
      {"toggle_window_visibility", {}, G::Platform, A::Envelope, toggle_window_visibility},
      {"set_autostart_enabled",
       {{"enabled", Boolean}},
       G::Platform,
       A::Envelope,
       set_autostart_enabled},
      {"get_autostart_enabled", {}, G::Platform, A::Envelope, get_autostart_enabled},
      {"open_url", {{"url", Text}}, G::Platform, A::Own, open_url},
      {"register_global_shortcut",
       {{"shortcut", Text}},
       G::Platform,
       A::Envelope,
       register_global_shortcut},
      {"unregister_global_shortcut", {}, G::Platform, A::Envelope, unregister_global_shortcut},
      {"trigger_quick_journal_access", {}, G::Platform, A::Envelope, trigger_quick_journal_access},
  };
  return kRows;
}

}  // namespace journaling_app::commands
