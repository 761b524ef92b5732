// The limit for the program's start-up and memory: a bare WebKitGTK window, with the web view
// settings the program gives its own (compositing off), loading a trivial page whose script sends
// one message to the shell. Prints the same trace lines as the program does with
// TAVRIN_STARTUP_TRACE set, and runs until it is sent SIGTERM.
//   bare_webview [PAGE.html]   (a page of one's own in place of the trivial one)
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><p>bare</p><script>"
    "window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({cmd: 'first', args: {}}));"
    "</script></body></html>";

void trace(const char* what) {
  std::printf("startup: %s\n", what);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  trace("main");
  std::string page = kPage;
  if (argc > 1) {
    std::ifstream file(argv[1]);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    page = text.str();
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  trace("toolkit-ready");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_maximize(GTK_WINDOW(window));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::ipc",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer) -> gboolean {
                     static bool seen = false;
                     if (!seen) trace("first-command first");
                     seen = true;
                     JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "null");
                     webkit_script_message_reply_return_value(reply, answer);
                     g_object_unref(answer);
                     return TRUE;
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  // As the program's view (shell/web_view.cpp): without it the bare window would pay for a GL
  // stack the program does not load, and the comparison would flatter the program.
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) trace("page-loaded");
                   }),
                   nullptr);
  trace("web-view-created");
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  trace("window-shown");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "about:blank");

  for (int signal : {SIGINT, SIGTERM})
    g_unix_signal_add(
        signal,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  gtk_main();
  gtk_widget_destroy(window);
  return 0;
}
