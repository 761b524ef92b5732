/*
 * Starts web addresses in the desktop's opener and gathers the services held by one
 * PlatformServices object into a Platform of raw pointers.
 */
#include "shell/platform_services.h"

#include <glib.h>

namespace journaling_app::shell {

Result<void> XdgUrlOpener::open(const std::string& url) {
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GError* error = nullptr;
  // Reaped by GLib; the opener's own outcome is not waited for.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    // GLib sets the error whenever the spawn fails. Its text is copied before the error is freed.
    std::string message = error->message;
    g_error_free(error);
    return fail(message);
  }
  return ok();
}

platform::Platform PlatformServices::platform() {
  platform::Platform platform;
  platform.window = &window;
  platform.urls = &urls;
  platform.events = &events;
  platform.dialogs = &dialogs;
#ifdef TAVRIN_E2E
  if (scripted_dialogs) platform.dialogs = scripted_dialogs.get();
#endif
  // Runs after the pointers above are set. They point into this object, so it must outlive the
  // returned struct.
  desktop.install(platform);
  return platform;
}

}  // namespace journaling_app::shell
