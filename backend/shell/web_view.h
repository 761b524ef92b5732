#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/app_config.h"
#include "host/assets.h"
#include "ipc/dispatcher.h"
#include "ipc/event_bus.h"
#include "platform/url_opener.h"
#include "transport/page_calls.h"
#include "util/json.h"

namespace journaling_app::shell {

struct WebViewOptions {
  const host::AppConfig* config = nullptr;
  const host::AssetTable* assets = nullptr;
  // Root of the page's persistent storage (local storage); an ephemeral session when absent.
  std::optional<std::filesystem::path> storage_dir;
  std::filesystem::path cache_dir;
  // Where the web process extension that carries commands is (shell/web_extension); without it
  // the page's commands take WebKit's own script message replies.
  std::optional<std::filesystem::path> extension_dir;
  bool automation = false;  // let WebKitWebDriver drive this view (end-to-end builds only)
};

// The main window's web view: serves the app's scheme from the embedded assets, carries commands
// from the page to the dispatcher and events back, and keeps the page on the app.
class AppWebView {
 public:
  AppWebView(WebViewOptions options, ipc::Dispatcher& dispatcher, ipc::EventBus& events,
             platform::UrlOpener& urls);
  ~AppWebView();
  AppWebView(const AppWebView&) = delete;
  AppWebView& operator=(const AppWebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  void load_page(std::string_view page);

  // Runs the page's event callback; main thread only.
  void deliver_event(const std::string& name, const util::Json& payload);

  // Asks the page to write its pending edits now; `done` runs on the main thread once the page has
  // answered or failed to. A page without the hook answers at once.
  void flush_saves(std::function<void()> done);

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);

  void trace_page_timing();

  WebViewOptions options_;
  transport::PageCalls calls_;
  platform::UrlOpener& urls_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace journaling_app::shell
