// The web process side of the command bridge, loaded by WebKit from the folder beside the program.
//
// WebKit's own reply to a script message reaches the page as a serialised value, decoded from UTF-8
// on the page's thread: for a journal's worth of answer that was most of the call. Here the page's
// `window.webkit.messageHandlers.ipc.postMessage(text)` sends the text to the view as a user
// message instead, and the answer comes back already in the form of the page's string (ASCII or
// UTF-16, inline or in a sealed memory file), which becomes the string with one copy. A large ASCII
// answer reaches the page as bytes that its TextDecoder makes into a one-byte string in one pass:
// the C API has no such call, and its UTF-8 one widens to UTF-16 and narrows again. The promise
// keeps its contract: it resolves with the answer's text, or rejects with an Error holding the
// rejection's text. Anything but a text given to postMessage goes WebKit's own way.
//
// Each call keeps its own promise functions until its reply arrives, so an answer can only reach
// the call that asked; after a reload the old page's promise is settled and forgotten.
#include <JavaScriptCore/JavaScript.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <iterator>
#include <string>

#include "transport/page_messages.h"

namespace {

namespace messages = journaling_app::transport::page_messages;

// The functions of the promise a call returned, kept alive until its reply.
struct PendingCall {
  JSGlobalContextRef context;
  JSObjectRef resolve;
  JSObjectRef reject;
};

JSValueRef string_value(JSContextRef context, JSStringRef string) {
  JSValueRef value = JSValueMakeString(context, string);
  JSStringRelease(string);
  return value;
}

JSValueRef error_value(JSContextRef context, JSValueRef message) {
  return JSObjectMakeError(context, 1, &message, nullptr);
}

JSValueRef error_value(JSContextRef context, const char* message) {
  return error_value(context, string_value(context, JSStringCreateWithUTF8CString(message)));
}

// The page's string from the answer's units; null when they are not in the promised form.
JSStringRef text_of(bool wide, const void* data, std::size_t bytes) {
  if (wide) {
    if (bytes % sizeof(JSChar) != 0) return nullptr;
    return JSStringCreateWithCharacters(static_cast<const JSChar*>(data), bytes / sizeof(JSChar));
  }
  if (bytes == 0 || static_cast<const char*>(data)[bytes - 1] != '\0') return nullptr;
  return JSStringCreateWithUTF8CString(static_cast<const char*>(data));
}

// An ASCII answer's bytes, read from its file into a new Uint8Array for the page to decode into its
// one-byte string in one pass; null when the file is not the size promised. (Over the mapped file
// itself it would cost no copy, but JavaScriptCore only takes memory of its own in a web process.)
JSObjectRef shared_bytes_of(JSContextRef context, int fd, guint64 units) {
  struct stat info {};
  if (units == 0 || fstat(fd, &info) != 0 || static_cast<guint64>(info.st_size) != units + 1)
    return nullptr;
  JSObjectRef bytes = JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, units, nullptr);
  if (!bytes) return nullptr;
  auto* data = static_cast<char*>(JSObjectGetTypedArrayBytesPtr(context, bytes, nullptr));
  std::size_t done = 0;
  while (data && done < units) {
    const ssize_t got = pread(fd, data + done, units - done, static_cast<off_t>(done));
    if (got <= 0) return nullptr;
    done += static_cast<std::size_t>(got);
  }
  return data ? bytes : nullptr;
}

// The text of a shared answer: the file must hold exactly the units promised.
JSStringRef shared_text_of(bool wide, int fd, guint64 units) {
  const std::size_t bytes = wide ? units * sizeof(JSChar) : units + 1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || static_cast<guint64>(info.st_size) != bytes) return nullptr;
  void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return nullptr;
  JSStringRef text = text_of(wide, map, bytes);
  munmap(map, bytes);
  return text;
}

// The answer as the page's string, or for a large ASCII answer as its bytes for the page to decode;
// null when the reply is not one of ours. `large` tells whether it came in a memory file.
JSValueRef answer_value(JSContextRef context, WebKitUserMessage* reply, bool& resolved,
                        bool& large) {
  const char* name = webkit_user_message_get_name(reply);
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  gboolean ok = FALSE, wide = FALSE;
  JSValueRef value = nullptr;
  large = false;
  if (g_strcmp0(name, messages::kAnswer) == 0 && parameters &&
      g_variant_check_format_string(parameters, messages::kAnswerFormat, FALSE)) {
    GVariant* bytes = nullptr;
    g_variant_get(parameters, messages::kAnswerFormat, &ok, &wide, &bytes);
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(bytes, &size, 1);
    if (JSStringRef text = text_of(wide, data, size)) value = string_value(context, text);
    g_variant_unref(bytes);
  } else if (g_strcmp0(name, messages::kSharedAnswer) == 0 && parameters &&
             g_variant_check_format_string(parameters, messages::kSharedAnswerFormat, FALSE)) {
    gint32 handle = -1;
    guint64 units = 0;
    g_variant_get(parameters, messages::kSharedAnswerFormat, &ok, &wide, &handle, &units);
    GUnixFDList* files = webkit_user_message_get_fd_list(reply);
    const int fd = files ? g_unix_fd_list_get(files, handle, nullptr) : -1;
    if (fd >= 0) {
      large = true;
      if (ok && !wide)
        value = shared_bytes_of(context, fd, units);
      else if (JSStringRef text = shared_text_of(wide, fd, units))
        value = string_value(context, text);
      close(fd);
    }
  }
  resolved = ok;
  return value;
}

// A large answer leaves its text, and whatever the page made of it once it is done with it, to the
// collector, which on a large machine takes its time. Once large answers stop coming it is told
// that memory was abandoned, a few times over the next half minute (each hint brings the next full
// collection closer), so that memory comes back down after a look at the whole journal; and so is
// it after the page has started, which leaves its script's parsing and first render behind. Each
// time, what the C heap got back by then (the answer's message and buffers, the painting and text
// layout of a view the page has closed) goes back to the system too: glibc keeps freed blocks
// inside its heaps, some eight megabytes here after a visit to the whole journal.
struct QuietCollection {
  WebKitWebPage* page = nullptr;  // weak
  guint source = 0;
  int hints_left = 0;
};

constexpr guint kHintDelaysSeconds[] = {3, 10, 20};

gboolean hint_collector(gpointer data) {
  auto* quiet = static_cast<QuietCollection*>(data);
  quiet->source = 0;
  if (quiet->page == nullptr) return G_SOURCE_REMOVE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGarbageCollect(
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(quiet->page)));
  G_GNUC_END_IGNORE_DEPRECATIONS
  malloc_trim(0);
  const int next = static_cast<int>(std::size(kHintDelaysSeconds)) - --quiet->hints_left;
  if (quiet->hints_left > 0)
    quiet->source = g_timeout_add_seconds(kHintDelaysSeconds[next], hint_collector, quiet);
  return G_SOURCE_REMOVE;
}

void collect_when_quiet(WebKitWebPage* page) {
  static QuietCollection quiet;
  if (quiet.source != 0) g_source_remove(quiet.source);
  if (quiet.page != page) {
    if (quiet.page)
      g_object_remove_weak_pointer(G_OBJECT(quiet.page), reinterpret_cast<gpointer*>(&quiet.page));
    quiet.page = page;
    g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&quiet.page));
  }
  quiet.hints_left = static_cast<int>(std::size(kHintDelaysSeconds));
  quiet.source = g_timeout_add_seconds(kHintDelaysSeconds[0], hint_collector, &quiet);
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  JSContextRef context = call->context;
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  bool resolved = false, large = false;
  JSValueRef value = nullptr;
  if (!reply) {
    value = error_value(context, error->message);
    g_error_free(error);
  } else {
    value = answer_value(context, reply, resolved, large);
    if (!value) {
      value = error_value(context, "the shell's answer could not be read");
      resolved = false;
    } else {
      if (large) collect_when_quiet(WEBKIT_WEB_PAGE(page));
      if (!resolved) value = error_value(context, value);
    }
    g_object_unref(reply);
  }
  JSObjectCallAsFunction(context, resolved ? call->resolve : call->reject, nullptr, 1, &value,
                         nullptr);
  JSValueUnprotect(context, call->resolve);
  JSValueUnprotect(context, call->reject);
  JSGlobalContextRelease(call->context);
  delete call;
}

WebKitWebPage* page_of(JSObjectRef function) {
  return static_cast<WebKitWebPage*>(JSObjectGetPrivate(function));
}

// send(text, resolve, reject): the page's half of one call.
JSValueRef send(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                const JSValueRef arguments[], JSValueRef* exception) {
  if (count != 3 || !JSValueIsString(context, arguments[0]) ||
      !JSValueIsObject(context, arguments[1]) || !JSValueIsObject(context, arguments[2])) {
    *exception = error_value(context, "send(text, resolve, reject)");
    return nullptr;
  }
  JSStringRef text = JSValueToStringCopy(context, arguments[0], nullptr);
  std::string utf8(JSStringGetMaximumUTF8CStringSize(text), '\0');
  utf8.resize(JSStringGetUTF8CString(text, utf8.data(), utf8.size()) - 1);
  JSStringRelease(text);

  auto* call = new PendingCall{JSGlobalContextRetain(JSContextGetGlobalContext(context)),
                               JSValueToObject(context, arguments[1], nullptr),
                               JSValueToObject(context, arguments[2], nullptr)};
  JSValueProtect(context, call->resolve);
  JSValueProtect(context, call->reject);
  GVariant* body = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, utf8.data(), utf8.size(), 1);
  webkit_web_page_send_message_to_view(
      page_of(function), webkit_user_message_new(messages::kCall, body), nullptr, on_reply, call);
  return JSValueMakeUndefined(context);
}

// Puts `send` in front of the ipc handler's postMessage; false when the page has no such handler.
constexpr const char* kInstall = R"((function (send) {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!handler) return false;
  const prototype = Object.getPrototypeOf(handler);
  const post = prototype.postMessage;
  // Taken before any page script runs, so the page cannot see the bytes of an answer.
  const decoder = new TextDecoder("utf-8", { ignoreBOM: true });
  const decode = decoder.decode.bind(decoder);
  // The reply comes from outside the page's event loop: settled there, the work its promise
  // starts would wait for the page's next task (often the next key press) to be finished, so each
  // call settles in a task of its own.
  const later = window.setTimeout.bind(window);
  prototype.postMessage = function postMessage(message) {
    if (this !== handler || typeof message !== "string") return post.call(this, message);
    return new Promise((resolve, reject) => {
      const settle = (answer) =>
        later(() => {
          try {
            resolve(typeof answer === "string" ? answer : decode(answer));
          } catch (error) {
            reject(error);
          }
        }, 0);
      send(message, settle, (error) => later(() => reject(error), 0));
    });
  };
  return true;
}))";

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // The C API makes a string from UTF-16 without decoding; the GLib one takes only UTF-8.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(frame);
  G_GNUC_END_IGNORE_DEPRECATIONS
  static JSClassRef sender = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "TavrinSend";
    definition.callAsFunction = send;
    return JSClassCreate(&definition);
  }();
  // The page outlives every window object of its frame.
  JSValueRef function = JSObjectMake(context, sender, page);
  JSStringRef script = JSStringCreateWithUTF8CString(kInstall);
  JSValueRef install = JSEvaluateScript(context, script, nullptr, nullptr, 1, nullptr);
  JSStringRelease(script);
  if (install && JSValueIsObject(context, install))
    JSObjectCallAsFunction(context, JSValueToObject(context, install, nullptr), nullptr, 1,
                           &function, nullptr);
  collect_when_quiet(page);
}

}  // namespace

// What WebKit calls once it has loaded the module into a web process.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension);

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
