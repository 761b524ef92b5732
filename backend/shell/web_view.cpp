#include "shell/web_view.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/navigation.h"
#include "shell/main_loop.h"
#include "shell/startup_trace.h"
#include "transport/allocator.h"
#include "transport/page_bytes.h"
#include "transport/page_messages.h"
#include "util/json.h"

namespace journaling_app::shell {

namespace messages = transport::page_messages;

namespace {

// WebKit's own reply to the script message: the way the page takes when the web process extension
// is missing, and for anything but a text given to postMessage.
class ScriptReply : public transport::PageReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReply() override {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  void prepare(bool resolved, std::string text) override {
    resolved_ = resolved;
    text_ = std::move(text);
  }
  // Only calls with bytes get bytes answers, and none come this way.
  void prepare_bytes(std::vector<std::uint8_t> bytes) override {
    prepare(true, util::dump(util::Json(bytes)));
  }
  void send() override {
    if (!resolved_) {
      webkit_script_message_reply_return_error_message(reply_, text_.c_str());
      return;
    }
    GBytes* bytes = g_bytes_new(text_.data(), text_.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool resolved_ = false;
  std::string text_;
};

// The reply to a call the web process extension sent as a user message: the text already in the
// form of the page's string, inline or, when large, in a sealed memory file.
class ExtensionReply : public transport::PageReply {
 public:
  explicit ExtensionReply(WebKitUserMessage* call)
      : call_(WEBKIT_USER_MESSAGE(g_object_ref(call))) {}
  ~ExtensionReply() override { g_object_unref(call_); }
  void prepare(bool resolved, std::string text) override {
    answer_ = transport::page_answer(resolved, text);
  }
  void prepare_bytes(std::vector<std::uint8_t> bytes) override {
    bytes_ = transport::page_bytes(std::move(bytes));
  }
  void send() override {
    WebKitUserMessage* answer = nullptr;
    if (bytes_) {
      answer = bytes_message(*bytes_);
    } else if (answer_.shared) {
      const int fd = answer_.shared->release();
      GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
      answer = webkit_user_message_new_with_fd_list(
          messages::kSharedAnswer,
          g_variant_new(messages::kSharedAnswerFormat, answer_.resolved, answer_.shared->wide(), 0,
                        answer_.shared->units()),
          files);
      g_object_unref(files);
    } else {
      const transport::PageText& text = answer_.inline_text;
      GVariant* bytes =
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.bytes.data(), text.bytes.size(), 1);
      answer = webkit_user_message_new(
          messages::kAnswer,
          g_variant_new(messages::kAnswerFormat, answer_.resolved, text.wide, bytes));
    }
    webkit_user_message_send_reply(call_, answer);
  }

 private:
  static WebKitUserMessage* bytes_message(transport::PageBytes& bytes) {
    if (bytes.shared) {
      const int fd = bytes.shared->file.release();
      GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
      WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
          messages::kSharedBytesAnswer, g_variant_new("(ht)", 0, bytes.shared->size), files);
      g_object_unref(files);
      return message;
    }
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.inline_bytes.data(),
                                               bytes.inline_bytes.size(), 1);
    return webkit_user_message_new(messages::kBytesAnswer, g_variant_new_tuple(&data, 1));
  }

  WebKitUserMessage* call_;
  transport::PageAnswer answer_;
  std::optional<transport::PageBytes> bytes_;
};

// A call with bytes beside its text, as the web process extension brings it.
struct CallWithBytes {
  std::string text;
  std::vector<transport::BytesArgument> bytes;
};

constexpr const char* kNotACallWithBytes =
    "the bridge takes a call with bytes as its text and bytes";

std::string text_of(GVariant* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  return std::string(data, size);
}

// The message's file under `handle`, or none (-1).
transport::memory_file::Owned file_of(WebKitUserMessage* message, gint32 handle) {
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  const bool listed = files && handle >= 0 && handle < g_unix_fd_list_get_length(files);
  return transport::memory_file::Owned(listed ? g_unix_fd_list_get(files, handle, nullptr) : -1);
}

// The web process extension's message: the text and the bytes, inline or in a sealed memory file.
Result<CallWithBytes> call_with_bytes(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  const bool shared =
      g_strcmp0(webkit_user_message_get_name(message), messages::kSharedBytesCall) == 0;
  const char* type = shared ? messages::kSharedBytesCallType : messages::kBytesCallType;
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(type)))
    return fail(kNotACallWithBytes);
  CallWithBytes call;
  GVariant* text = g_variant_get_child_value(parameters, 0);
  call.text = text_of(text);
  g_variant_unref(text);
  GVariant* arguments = g_variant_get_child_value(parameters, 1);
  const gsize count = g_variant_n_children(arguments);
  std::vector<std::uint64_t> sizes;
  for (gsize i = 0; i < count; ++i) {
    GVariant* argument = g_variant_get_child_value(arguments, i);
    GVariant* key = g_variant_get_child_value(argument, 0);
    GVariant* value = g_variant_get_child_value(argument, 1);
    transport::BytesArgument bytes{g_variant_get_string(key, nullptr), {}};
    if (shared) {
      sizes.push_back(g_variant_get_uint64(value));
    } else {
      gsize size = 0;
      const auto* data =
          static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &size, 1));
      bytes.bytes.assign(data, data + size);
    }
    call.bytes.push_back(std::move(bytes));
    g_variant_unref(value);
    g_variant_unref(key);
    g_variant_unref(argument);
  }
  g_variant_unref(arguments);
  if (!shared) return call;

  gint32 handle = -1;
  g_variant_get_child(parameters, 2, "h", &handle);
  const transport::memory_file::Owned fd = file_of(message, handle);
  auto read = transport::read_shared_bytes(fd.get(), sizes);
  if (!read) return fail("the call's bytes could not be read: " + read.error().message);
  for (std::size_t i = 0; i < call.bytes.size(); ++i) call.bytes[i].bytes = std::move((*read)[i]);
  return call;
}

// Gives `receive` the text of a call that came in a sealed memory file, read where it is mapped;
// false when the message does not hold such a file.
template <typename Receive>
bool read_shared_call(WebKitUserMessage* message, Receive receive) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(messages::kSharedCallType)))
    return false;
  gint32 handle = -1;
  guint64 size = 0;
  g_variant_get(parameters, messages::kSharedCallType, &handle, &size);
  const transport::memory_file::Owned fd = file_of(message, handle);
  if (fd.get() < 0 || size == 0 || !transport::memory_file::sealed_with_size(fd.get(), size))
    return false;
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (map == MAP_FAILED) return false;
  receive(std::string_view(static_cast<const char*>(map), size));
  munmap(map, size);
  return true;
}

// The page's thread is the GTK main loop. A large answer leaves tens of megabytes free in the
// workers' heaps, kept there for the next read (transport/allocator.h); once no large answer has
// gone for a few seconds they go back to the system. So does what start-up left free, once the
// page has loaded.
class MainLoopThread : public transport::PageThread {
 public:
  void post(std::move_only_function<void()> task) override { post_to_main(std::move(task)); }
  void large_answer_sent() override { release_heap_later(); }
  void release_heap_later() {
    if (pending_ != 0) g_source_remove(pending_);
    pending_ = g_timeout_add_seconds(
        5,
        [](gpointer self) -> gboolean {
          static_cast<MainLoopThread*>(self)->pending_ = 0;
          transport::release_free_heap();
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  guint pending_ = 0;
};

// One for the process: replies may still be on their way to the main loop when a view goes.
MainLoopThread& main_loop_thread() {
  static MainLoopThread* const kThread = new MainLoopThread();
  return *kThread;
}

}  // namespace

#ifdef TAVRIN_E2E
namespace {

// Test builds only: TAVRIN_E2E_AUTO_SYNC (a JSON object such as {"debounceDelay":500}) shortens
// automatic sync's timings, so that end-to-end tests need not wait minutes.
void add_auto_sync_timings(WebKitUserContentManager* content) {
  const char* given = std::getenv("TAVRIN_E2E_AUTO_SYNC");
  if (given == nullptr) return;
  auto timings = util::parse(given);
  if (!timings || !timings->is_object()) {
    std::fprintf(stderr, "TAVRIN_E2E_AUTO_SYNC is not a JSON object; ignored\n");
    return;
  }
  const std::string source = "window.__tavrinAutoSyncConfig = " + util::dump(*timings) + ";";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace
#endif

namespace {

// The page at rest keeps some 60 MB of its own in the web process; a look at the whole journal
// (Explore, the search) leaves 30-40 MB more behind, let go by the page but kept by WebKit's caches
// and allocator, which under WebKit's defaults (a limit the size of the machine's memory, looked at
// every 30 s) are never asked for it. Past 50 MB WebKit drops what it can make again and collects,
// past 90 MB more thoroughly; the page is never ended for its size.
constexpr guint kPageMemoryLimitMb = 150;
constexpr double kPageShedCachesAt = 0.33;
constexpr double kPageReturnMemoryAt = 0.6;
constexpr double kPageMemoryPollSeconds = 5;

// The settings live as long as the program: WebKit reads them when it starts the web process.
WebKitMemoryPressureSettings* page_memory_pressure() {
  static WebKitMemoryPressureSettings* settings = [] {
    WebKitMemoryPressureSettings* made = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(made, kPageMemoryLimitMb);
    // Each threshold must stay below the strict one as it stands, so that one comes first.
    webkit_memory_pressure_settings_set_strict_threshold(made, kPageReturnMemoryAt);
    webkit_memory_pressure_settings_set_conservative_threshold(made, kPageShedCachesAt);
    webkit_memory_pressure_settings_set_kill_threshold(made, 0);
    webkit_memory_pressure_settings_set_poll_interval(made, kPageMemoryPollSeconds);
    return made;
  }();
  return settings;
}

}  // namespace

AppWebView::AppWebView(WebViewOptions options, ipc::Dispatcher& dispatcher, ipc::EventBus& events,
                       platform::UrlOpener& urls)
    : options_(std::move(options)), calls_(dispatcher, events, main_loop_thread()), urls_(urls) {
  if (startup_trace_enabled())
    calls_.on_first_command([this](const std::string& command) {
      startup_trace("first-command", command);
      trace_page_timing();
    });
  WebKitWebsiteDataManager* data =
      options_.storage_dir ? webkit_website_data_manager_new(
                                 "base-data-directory", options_.storage_dir->c_str(),
                                 "base-cache-directory", options_.cache_dir.c_str(), nullptr)
                           : webkit_website_data_manager_new_ephemeral();
  context_ =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                      "memory-pressure-settings", page_memory_pressure(), nullptr));
  g_object_unref(data);
  // Before the first web process starts: it loads the extensions once.
  if (options_.extension_dir)
    webkit_web_context_set_web_extensions_directory(context_, options_.extension_dir->c_str());

  const std::string scheme(host::kAppScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &AppWebView::on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

#ifdef TAVRIN_E2E
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&AppWebView::on_automation_started),
                     this);
  }
#else
  options_.automation = false;
#endif

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, "script-message-with-reply-received::ipc",
                   G_CALLBACK(&AppWebView::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "ipc", nullptr);
#ifdef TAVRIN_E2E
  if (options_.automation) add_auto_sync_timings(content_);
#endif

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                   "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_ref_sink(view_);
  // Compositing on the GPU (or, without one, in software GL) keeps layer buffers and a GL stack in
  // the web process: most of its memory, for a page that has no use for it.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&AppWebView::on_decide_policy), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(&AppWebView::on_user_message), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&AppWebView::on_load_changed), this);
}

AppWebView::~AppWebView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(context_, this);
  g_object_unref(view_);
  g_object_unref(content_);
  g_object_unref(context_);
}

void AppWebView::load_page(std::string_view page) {
  const std::string uri = std::string(host::kAppOrigin) + "/" + std::string(page);
  webkit_web_view_load_uri(view_, uri.c_str());
}

void AppWebView::deliver_event(const std::string& name, const util::Json& payload) {
  const std::string script = transport::event_script(name, payload);
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void AppWebView::flush_saves(std::function<void()> done) {
  // The reply must be a value the call can carry (undefined is not): true when every pending edit
  // was written, false when one failed; a page without the hook has nothing pending.
  static constexpr std::string_view kBody =
      "if (typeof window.__tavrinFlushSaves !== 'function') return true;"
      "return Promise.resolve(window.__tavrinFlushSaves()).then((written) => written !== false);";
  webkit_web_view_call_async_javascript_function(
      view_, kBody.data(), static_cast<gssize>(kBody.size()), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> finished(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &error)) {
          if (jsc_value_is_boolean(value) && !jsc_value_to_boolean(value))
            std::fprintf(stderr, "saving before quitting failed: an edit could not be written\n");
          g_object_unref(value);
        }
        if (error) {
          std::fprintf(stderr, "saving before quitting failed: %s\n", error->message);
          g_error_free(error);
        }
        (*finished)();
      },
      new std::function<void()>(std::move(done)));
}

void AppWebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<AppWebView*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  auto response = host::serve_asset(*self->options_.assets, self->options_.config->csp,
                                    host::request_path_of(uri));
  startup_trace("asset-served", host::request_path_of(uri));
  if (!response) {
    GError* error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::vector<std::uint8_t>(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
  if (!response->security_policy.empty())
    soup_message_headers_append(headers, "Content-Security-Policy",
                                response->security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean AppWebView::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<AppWebView*>(data);
  auto page_reply = std::make_unique<ScriptReply>(reply, jsc_value_get_context(value));
  // Bytes never come this way: WebKit's message would make plain objects of them (the page sends
  // them in the text when the extension is missing).
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    self->calls_.receive(text, std::move(page_reply));
    g_free(text);
    return TRUE;
  }
  transport::answer_now(std::move(page_reply), false, "the bridge takes a JSON text");
  return TRUE;
}

gboolean AppWebView::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const char* name = webkit_user_message_get_name(message);
  const bool with_bytes = g_strcmp0(name, messages::kBytesCall) == 0 ||
                          g_strcmp0(name, messages::kSharedBytesCall) == 0;
  const bool shared = g_strcmp0(name, messages::kSharedCall) == 0;
  if (!with_bytes && !shared && g_strcmp0(name, messages::kCall) != 0) return FALSE;
  auto* self = static_cast<AppWebView*>(data);
  auto reply = std::make_unique<ExtensionReply>(message);
  if (shared) {
    if (!read_shared_call(
            message, [&](std::string_view text) { self->calls_.receive(text, std::move(reply)); }))
      transport::answer_now(std::move(reply), false, "the call's text could not be read");
    return TRUE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (with_bytes) {
    auto call = call_with_bytes(message);
    if (!call)
      transport::answer_now(std::move(reply), false, call.error().message);
    else
      self->calls_.receive_with_bytes(call->text, std::move(call->bytes), std::move(reply));
    return TRUE;
  }
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    transport::answer_now(std::move(reply), false, "the bridge takes a JSON text");
    return TRUE;
  }
  self->calls_.receive(text_of(parameters), std::move(reply));
  return TRUE;
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<AppWebView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's own handling
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const char* target = webkit_navigation_policy_decision_get_frame_name(navigation);
  G_GNUC_END_IGNORE_DEPRECATIONS
  const bool clicked =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  switch (host::decide_navigation(uri ? uri : "", new_window, clicked && target ? target : "")) {
    case host::Navigation::Allow:
      webkit_policy_decision_use(decision);
      break;
    case host::Navigation::OpenExternally:
      if (auto r = self->urls_.open(uri); !r)
        std::fprintf(stderr, "failed to open %s: %s\n", uri, r.error().message.c_str());
      webkit_policy_decision_ignore(decision);
      break;
    case host::Navigation::Block:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

void AppWebView::trace_page_timing() {
  // The page's own timeline (parsing, the marks the front end sets), a moment after its first
  // command so that the steps around it are in; each step as "NAME @MS", MS being how long before
  // the line was written, which the benchmark turns into time since the process started.
  static constexpr std::string_view kTimeline = R"js(
    const now = performance.now();
    const steps = [];
    const nav = performance.getEntriesByType("navigation")[0];
    if (nav)
      for (const key of ["responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"])
        steps.push(["page-" + key, nav[key]]);
    for (const mark of performance.getEntriesByType("mark")) steps.push(["page-" + mark.name, mark.startTime]);
    return steps.map(([name, at]) => name + " @" + (now - at).toFixed(1)).join("\n");
  )js";
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 1000,
      +[](gpointer view) -> gboolean {
        webkit_web_view_call_async_javascript_function(
            WEBKIT_WEB_VIEW(view), kTimeline.data(), static_cast<gssize>(kTimeline.size()), nullptr,
            nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer) {
              JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                  WEBKIT_WEB_VIEW(source), result, nullptr);
              if (value == nullptr) return;
              gchar* text = jsc_value_to_string(value);
              for (std::string_view rest = text; !rest.empty();) {
                const auto end = rest.find('\n');
                startup_trace(rest.substr(0, end));
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
              }
              g_free(text);
              g_object_unref(value);
            },
            nullptr);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view_), g_object_unref);
}

void AppWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  startup_trace("page-loaded");
  main_loop_thread().release_heap_later();
}

void AppWebView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer data) {
  auto* self = static_cast<AppWebView*>(data);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(self->options_.config->version).c_str(), "%u.%u.%u", &major, &minor,
              &micro);
  // The name WebDriver sessions ask for as their browserName.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tavrin");
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) -> WebKitWebView* {
                     return WEBKIT_WEB_VIEW(view);
                   }),
                   self->view_);
}

}  // namespace journaling_app::shell
