// The web process side of the command bridge, loaded by WebKit from the folder beside the program.
//
// WebKit's own reply to a script message reaches the page as a serialised value, decoded from UTF-8
// on the page's thread: for a journal's worth of answer that was most of the call. Here the page's
// `window.webkit.messageHandlers.ipc.postMessage(text)` sends the text to the view as a user
// message instead, and the answer comes back already in the form of the page's string (ASCII or
// UTF-16, inline or in a sealed memory file), which becomes the string with one copy. A large ASCII
// answer reaches the page as bytes that its TextDecoder makes into a one-byte string in one pass:
// the C API has no such call, and its UTF-8 one widens to UTF-16 and narrows again. On a virtual
// machine new memory costs more than copying, so a large answer is read into an array kept while
// they come, and when the page asks again for what had a large answer, the memory its string and
// the page's reading of it will take is written ahead while the back end works (Warming). The
// promise keeps its contract: it resolves with the answer's text, or rejects with an Error holding
// the rejection's text.
//
// The second form of call, postMessage({call, bytes}), sends the command's text with arguments
// as bytes beside it (each of bytes a Uint8Array or ArrayBuffer under its argument's key): they go
// as bytes, inline or in a sealed memory file, never as text. Its promise resolves with the
// answer's text, or with a Uint8Array when the command answered bytes. The handler's `takesBytes`
// tells the page that this form is there: WebKit's own message would turn bytes into plain
// objects. Anything else given to postMessage goes WebKit's own way.
//
// A third form, postMessage({call, known}), is a call whose answer the page keeps (the whole
// journal, which the search and Explore read each time they open): `known` is the digest of the
// answer it holds, or "". Its promise resolves with {text, digest}: the answer's text and its
// digest (answer_digest.h), or a null text when the answer is the one whose digest was `known`,
// which then is neither made into the page's string nor read again there.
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

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transport/answer_digest.h"
#include "transport/memory_file.h"
#include "transport/page_messages.h"

namespace {

namespace messages = journaling_app::transport::page_messages;
namespace memory_file = journaling_app::transport::memory_file;
namespace answer_digest = journaling_app::transport::answer_digest;

// What a call whose answer the page keeps knows of it.
struct Kept {
  bool on = false;
  std::string known;   // the digest of the answer the page holds, or ""
  std::string digest;  // of this call's answer, once it has come

  // Whether the answer's text, `bytes` of units, is the one the page holds.
  bool same(bool wide, const void* units, std::size_t bytes) {
    if (!on) return false;
    digest = answer_digest::of(wide, static_cast<const std::uint8_t*>(units), bytes);
    return digest == known;
  }
};

// The functions of the promise a call returned, kept alive until its reply.
struct PendingCall {
  JSGlobalContextRef context;
  JSObjectRef resolve;
  JSObjectRef reject;
  std::string text;  // the call's text, when short enough to be asked again (Warming)
  Kept kept;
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

constexpr std::uintptr_t kHugePage = 2 << 20;

std::uintptr_t huge_page_from(const void* at) {
  return (reinterpret_cast<std::uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
}

// Asks for the memory of [data, data + size) to be given in huge pages where the system gives them
// on request (`on`), or no longer. New memory is given page by page as it is first written, and on
// a virtual machine each 4 KiB page costs tens of microseconds: for a large answer, more than the
// copying.
void ask_huge_pages(void* data, std::size_t size, bool on) {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = huge_page_from(data), end = (at + size) & ~(kHugePage - 1);
  if (end > begin)
    madvise(static_cast<char*>(data) + (begin - at), end - begin,
            on ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

// Reads `size` bytes of a file from its start into memory of the page's heap that nothing has
// written yet, in huge pages; asked off again once written, so that whatever the heap later keeps
// there is given as before.
bool read_into_new(int fd, std::uint8_t* data, std::size_t size) {
  ask_huge_pages(data, size, true);
  const bool read = memory_file::read_at(fd, 0, {data, size});
  ask_huge_pages(data, size, false);
  return read;
}

// `size` bytes of a file, from its start, in a new Uint8Array; null when they cannot be read. (Over
// the mapped file itself it would cost no copy, but JavaScriptCore only takes memory of its own in
// a web process.)
JSObjectRef file_bytes_of(JSContextRef context, int fd, guint64 size) {
  JSObjectRef bytes = JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, size, nullptr);
  if (!bytes) return nullptr;
  auto* data = static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(context, bytes, nullptr));
  if (size > 0 && (!data || !read_into_new(fd, data, size))) return nullptr;
  return bytes;
}

// Memory of this process's own in huge pages, which nothing has written yet.
class NewMemory {
 public:
  explicit NewMemory(std::size_t size, int protection)
      : mapped_(size + kHugePage),
        map_(mmap(nullptr, mapped_, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (map_ != MAP_FAILED) ask_huge_pages(map_, mapped_, true);
  }
  ~NewMemory() {
    if (map_ != MAP_FAILED) munmap(map_, mapped_);
  }
  NewMemory(const NewMemory&) = delete;
  NewMemory& operator=(const NewMemory&) = delete;

  // Null when none could be had.
  void* data() const {
    if (map_ == MAP_FAILED) return nullptr;
    return static_cast<char*>(map_) +
           (huge_page_from(map_) - reinterpret_cast<std::uintptr_t>(map_));
  }

 private:
  std::size_t mapped_;
  void* map_;
};

// Where large text answers are read from their files, kept from one to the next while they come
// (their memory is written once, not page by page for each answer) and dropped once they stop
// (QuietCollection): an array for ASCII, which the page's decoder reads, and memory of this
// process's own for other texts, which goes back to the system as soon as it is dropped rather than
// at the collector's next full pass. Nothing the page holds points into either: the page's string
// is copied out as the reply arrives, before another can.
class AnswerBytes {
 public:
  // The first `size` bytes of a file, in the array (dropped when the page's context changes); null
  // when they cannot be had. They hold until the next answer.
  const std::uint8_t* read(JSContextRef context, int fd, std::size_t size) {
    JSGlobalContextRef global = JSContextGetGlobalContext(context);
    const bool fresh = !array_ || global != context_ || size > room_;
    if (fresh) {
      drop_array();
      const std::size_t room = room_for(size);
      array_ = JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, room, nullptr);
      if (!array_) return nullptr;
      JSValueProtect(context, array_);
      context_ = JSGlobalContextRetain(global);
      room_ = room;
    }
    auto* data =
        static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(context, array_, nullptr));
    if (!data) return nullptr;
    const bool read =
        fresh ? read_into_new(fd, data, size) : memory_file::read_at(fd, 0, {data, size});
    return read ? data : nullptr;
  }

  // A Uint8Array over the first `size` bytes read.
  JSObjectRef view(JSContextRef context, std::size_t size) const {
    return JSObjectMakeTypedArrayWithArrayBufferAndOffset(
        context, kJSTypedArrayTypeUint8Array, JSObjectGetTypedArrayBuffer(context, array_, nullptr),
        0, size, nullptr);
  }

  // The same in memory of this process's own.
  const std::uint8_t* read_own(int fd, std::size_t size) {
    if (!own_ || size > own_room_) {
      own_.reset();
      const std::size_t room = room_for(size);
      own_ = std::make_unique<NewMemory>(room, PROT_READ | PROT_WRITE);
      if (!own_->data()) {
        own_.reset();
        return nullptr;
      }
      own_room_ = room;
    }
    auto* data = static_cast<std::uint8_t*>(own_->data());
    return memory_file::read_at(fd, 0, {data, size}) ? data : nullptr;
  }

  void drop() {
    drop_array();
    own_.reset();
  }

 private:
  // A little to spare, for the next answer is often a little longer.
  static std::size_t room_for(std::size_t size) { return size + size / 16; }

  void drop_array() {
    if (array_) JSValueUnprotect(context_, array_);
    if (context_) JSGlobalContextRelease(context_);
    context_ = nullptr;
    array_ = nullptr;
    room_ = 0;
  }

  JSGlobalContextRef context_ = nullptr;
  JSObjectRef array_ = nullptr;
  std::size_t room_ = 0;
  std::unique_ptr<NewMemory> own_;
  std::size_t own_room_ = 0;
};

AnswerBytes& answer_bytes() {
  static auto* const kBytes = new AnswerBytes();
  return *kBytes;
}

// A file's size is `bytes`.
bool has_size(int fd, std::size_t bytes) {
  struct stat info {};
  return fstat(fd, &info) == 0 && static_cast<guint64>(info.st_size) == bytes;
}

// An ASCII answer's bytes, read from its file, for the page to decode into its one-byte string in
// one pass; null when the file is not the size promised or cannot be read.
const std::uint8_t* shared_ascii_of(JSContextRef context, int fd, guint64 units) {
  if (units == 0 || !has_size(fd, units + 1)) return nullptr;
  return answer_bytes().read(context, fd, units);
}

// A bytes answer in a Uint8Array: inline, or from its file, which must hold exactly the size
// promised.
JSObjectRef inline_bytes_of(JSContextRef context, GVariant* parameters) {
  GVariant* bytes = g_variant_get_child_value(parameters, 0);
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(bytes, &size, 1);
  JSObjectRef array = JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, size, nullptr);
  void* into = array ? JSObjectGetTypedArrayBytesPtr(context, array, nullptr) : nullptr;
  if (size > 0 && into) std::memcpy(into, data, size);
  g_variant_unref(bytes);
  return size == 0 || into ? array : nullptr;
}

// The units of a shared answer's text, `bytes` long: the file must hold exactly the units
// promised. Read, not mapped: a mapping of the file takes a fault for each 4 KiB page read.
const std::uint8_t* shared_text_units(bool wide, int fd, guint64 units, std::size_t& bytes) {
  bytes = wide ? units * sizeof(JSChar) : units + 1;
  return has_size(fd, bytes) ? answer_bytes().read_own(fd, bytes) : nullptr;
}

// Whether the reply's parameters are of `type`.
bool has_type(GVariant* parameters, const char* type) {
  return parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(type));
}

// The reply's one file, or -1.
int file_of(WebKitUserMessage* reply, gint32 handle) {
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  if (!files || handle < 0 || handle >= g_unix_fd_list_get_length(files)) return -1;
  return g_unix_fd_list_get(files, handle, nullptr);
}

// How an answer reaches the page's promise.
enum class Form {
  Text,   // the page's string
  Ascii,  // a large ASCII answer's bytes, for the page to decode
  Bytes,  // a bytes answer's Uint8Array
  Same,   // nothing: the text the page keeps (Kept)
};

// What a large text took of this process's heap on its way to the page, which Warming prepares:
// the page's decoder writes its one-byte string; a UTF-16 text is copied twice, into the C API's
// string and from there into the page's.
enum class Took { Nothing, Decoded, CopiedTwice };

// How an answer came.
struct Arrival {
  bool large = false;  // in a memory file
  Took took = Took::Nothing;
  std::size_t bytes = 0;  // the size of each string it took
};

// The page's string of a large answer takes new memory, which the system gives page by page as it
// is first written: on a virtual machine tens of microseconds for each 4 KiB, most of this
// process's part of the answer. So does the page's reading of that string: the values it parses
// hold its texts again, in strings of a few kilobytes each, which was half the time the page took
// to read a journal. When the page asks again what last had a large text answer (the search and
// Explore read the whole journal each time they open), helper threads write and hold memory of the
// heap of the size that answer and its reading took while the back end works, and let it go just
// before the answer's own strings are made, which the heap then gives the memory already written.
// Only calls with a short text are remembered.
constexpr std::size_t kAskedAgainMost = 1024;

class Warming {
 public:
  // On sending a call.
  void start(const std::string& text) {
    if (text.empty() || text != text_ || took_ == Took::Nothing || !helpers_.empty()) return;
    const int answer_helpers = took_ == Took::CopiedTwice ? 2 : 1;
    for (int i = 0; i < answer_helpers; ++i) add_helper(write_answer_memory, bytes_);
    // The values read from a UTF-16 text hold about as many bytes as the text. (Those read from an
    // ASCII one are one-byte strings, half the size, and measured no faster for it.)
    if (took_ == Took::CopiedTwice) add_helper(write_reading_memory, bytes_);
  }

  // Before the answer's strings are made: the helpers' memory goes back to the heap.
  void finish() {
    for (auto& [thread, helper] : helpers_) helper->stop.store(true, std::memory_order_relaxed);
    for (auto& [thread, helper] : helpers_) {
      g_thread_join(thread);
      for (JSStringRef made : helper->made) JSStringRelease(made);
      delete helper;
    }
    helpers_.clear();
  }

  // On a call's answer.
  void remember(const std::string& text, const Arrival& arrival) {
    if (arrival.took != Took::Nothing && !text.empty()) {
      text_ = text;
      took_ = arrival.took;
      bytes_ = arrival.bytes;
    } else if (text == text_) {
      text_.clear();
      took_ = Took::Nothing;
    }
  }

 private:
  struct Helper {
    Took took;
    std::size_t bytes;
    std::vector<JSStringRef> made;   // held until finish()
    std::atomic<bool> stop = false;  // the answer is here: what is written by now serves
  };

  void add_helper(GThreadFunc write, std::size_t bytes) {
    auto* helper = new Helper{took_, bytes, {}, false};
    GThread* thread = g_thread_try_new("tavrin-warm", write, helper, nullptr);
    if (thread)
      helpers_.push_back({thread, helper});
    else
      delete helper;
  }

  // Strings of the C API may be made and dropped on any thread. The page's decoder takes its
  // buffer from the heap that the C API's UTF-8 string widens its text in, twice its length, and
  // lets go of at once; a UTF-16 string's characters come from the heap its copies come from.
  static gpointer write_answer_memory(gpointer data) {
    auto* helper = static_cast<Helper*>(data);
    const std::size_t half = (helper->bytes + 1) / 2;
    if (helper->took == Took::Decoded) {
      const NewMemory text(half + 1, PROT_READ | PROT_WRITE);
      if (auto* ascii = static_cast<char*>(text.data())) {
        std::memset(ascii, 'a', half);
        ascii[half] = '\0';
        helper->made.push_back(JSStringCreateWithUTF8CString(ascii));
      }
    } else {
      // Read, never written: the zero page, a fault for each two megabytes.
      const NewMemory zeros(half * sizeof(JSChar), PROT_READ);
      if (zeros.data())
        helper->made.push_back(
            JSStringCreateWithCharacters(static_cast<const JSChar*>(zeros.data()), half));
    }
    return nullptr;
  }

  // A journal's texts, parsed: strings of one to four thousand characters. The heap gives strings
  // of that range room on the same pages, so these need not have the journal's own lengths.
  static gpointer write_reading_memory(gpointer data) {
    auto* helper = static_cast<Helper*>(data);
    constexpr std::size_t kShortest = 1024, kLongest = 4096, kStep = 97;
    const NewMemory zeros(kLongest * sizeof(JSChar), PROT_READ);
    if (!zeros.data()) return nullptr;
    const auto* characters = static_cast<const JSChar*>(zeros.data());
    std::size_t length = kShortest;
    for (std::size_t written = 0;
         written < helper->bytes && !helper->stop.load(std::memory_order_relaxed);
         written += length * sizeof(JSChar)) {
      helper->made.push_back(JSStringCreateWithCharacters(characters, length));
      length = length + kStep > kLongest ? kShortest : length + kStep;
    }
    return nullptr;
  }

  std::string text_;  // the call whose answer was the last large text
  Took took_ = Took::Nothing;
  std::size_t bytes_ = 0;
  std::vector<std::pair<GThread*, Helper*>> helpers_;
};

Warming& warming() {
  static auto* const kWarming = new Warming();  // never destroyed: a helper may run at exit
  return *kWarming;
}

// The answer's value (see Form); null when the reply is not one of ours.
JSValueRef answer_value(JSContextRef context, WebKitUserMessage* reply, bool& resolved, Form& form,
                        Arrival& arrival, Kept& kept) {
  const char* name = webkit_user_message_get_name(reply);
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  gboolean ok = FALSE, wide = FALSE;
  JSValueRef value = nullptr;
  arrival = {};
  form = Form::Text;
  if (g_strcmp0(name, messages::kBytesAnswer) == 0 &&
      has_type(parameters, messages::kBytesAnswerType)) {
    resolved = true;
    form = Form::Bytes;
    return inline_bytes_of(context, parameters);
  }
  if (g_strcmp0(name, messages::kSharedBytesAnswer) == 0 &&
      has_type(parameters, messages::kSharedBytesAnswerType)) {
    gint32 handle = -1;
    guint64 size = 0;
    g_variant_get(parameters, messages::kSharedBytesAnswerType, &handle, &size);
    resolved = true;
    form = Form::Bytes;
    const memory_file::Owned fd(file_of(reply, handle));
    if (fd.get() < 0 || !memory_file::sealed_with_size(fd.get(), size)) return nullptr;
    arrival.large = true;
    return file_bytes_of(context, fd.get(), size);
  }
  if (g_strcmp0(name, messages::kAnswer) == 0 && parameters &&
      g_variant_check_format_string(parameters, messages::kAnswerFormat, FALSE)) {
    GVariant* bytes = nullptr;
    g_variant_get(parameters, messages::kAnswerFormat, &ok, &wide, &bytes);
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(bytes, &size, 1);
    // An ASCII text ends in its NUL, which is not the text's.
    if (ok && kept.same(wide, data, wide || size == 0 ? size : size - 1)) {
      form = Form::Same;
      value = JSValueMakeNull(context);
    } else if (JSStringRef text = text_of(wide, data, size)) {
      value = string_value(context, text);
    }
    g_variant_unref(bytes);
  } else if (g_strcmp0(name, messages::kSharedAnswer) == 0 && parameters &&
             g_variant_check_format_string(parameters, messages::kSharedAnswerFormat, FALSE)) {
    gint32 handle = -1;
    guint64 units = 0;
    g_variant_get(parameters, messages::kSharedAnswerFormat, &ok, &wide, &handle, &units);
    const memory_file::Owned fd(file_of(reply, handle));
    if (fd.get() >= 0) {
      arrival.large = true;
      std::size_t bytes = 0;
      if (ok && !wide) {
        warming().finish();
        if (const std::uint8_t* data = shared_ascii_of(context, fd.get(), units)) {
          if (kept.same(false, data, units)) {
            form = Form::Same;
            value = JSValueMakeNull(context);
          } else {
            value = answer_bytes().view(context, units);
            form = Form::Ascii;
            arrival.took = Took::Decoded;
            arrival.bytes = units;
          }
        }
      } else if (const std::uint8_t* data = shared_text_units(wide, fd.get(), units, bytes)) {
        warming().finish();  // once the file is read, which the helpers overlap
        if (ok && kept.same(true, data, bytes)) {
          form = Form::Same;
          value = JSValueMakeNull(context);
        } else if (JSStringRef text = text_of(wide, data, bytes)) {
          value = string_value(context, text);
          if (ok && wide) {
            arrival.took = Took::CopiedTwice;
            arrival.bytes = bytes;
          }
        }
      }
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
  answer_bytes().drop();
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
  bool resolved = false;
  Form form = Form::Text;
  Arrival arrival;
  JSValueRef value = nullptr;
  if (!reply) {
    value = error_value(context, error->message);
    g_error_free(error);
  } else {
    value = answer_value(context, reply, resolved, form, arrival, call->kept);
    warming().remember(call->text, value ? arrival : Arrival{});
    if (!value) {
      value = error_value(context, "the shell's answer could not be read");
      resolved = false;
    } else {
      if (arrival.large) collect_when_quiet(WEBKIT_WEB_PAGE(page));
      if (!resolved) value = error_value(context, value);
    }
    g_object_unref(reply);
  }
  warming().finish();  // when the answer was not large after all
  // resolve(value, form, digest): the page's string, the bytes of an ASCII text or of a bytes
  // answer, or null for the text the page keeps; with the text's digest for a kept call.
  JSValueRef digest = JSValueMakeUndefined(context);
  if (resolved && !call->kept.digest.empty()) {
    digest = string_value(context, JSStringCreateWithUTF8CString(call->kept.digest.c_str()));
  }
  const JSValueRef arguments[] = {value, JSValueMakeNumber(context, static_cast<int>(form)),
                                  digest};
  JSObjectCallAsFunction(context, resolved ? call->resolve : call->reject, nullptr,
                         resolved ? 3 : 1, arguments, nullptr);
  JSValueUnprotect(context, call->resolve);
  JSValueUnprotect(context, call->reject);
  JSGlobalContextRelease(call->context);
  delete call;
}

WebKitWebPage* page_of(JSObjectRef function) {
  return static_cast<WebKitWebPage*>(JSObjectGetPrivate(function));
}

// One argument sent as bytes: a stretch of an ArrayBuffer that the call's arguments keep alive.
struct BytesPart {
  std::string key;
  JSObjectRef buffer;
  std::size_t offset, size;
};

std::string utf8_of(JSContextRef context, JSValueRef value) {
  JSStringRef text = JSValueToStringCopy(context, value, nullptr);
  std::string utf8(JSStringGetMaximumUTF8CStringSize(text), '\0');
  utf8.resize(JSStringGetUTF8CString(text, utf8.data(), utf8.size()) - 1);
  JSStringRelease(text);
  return utf8;
}

// A whole number from 0 to `most`, or false.
bool size_of(JSContextRef context, JSValueRef value, double most, std::size_t& out) {
  if (!JSValueIsNumber(context, value)) return false;
  const double number = JSValueToNumber(context, value, nullptr);
  if (!(number >= 0 && number <= most) || std::floor(number) != number) return false;
  out = static_cast<std::size_t>(number);
  return true;
}

// The parts of [key, buffer, offset, size, ...], each within its buffer; false when they are not.
bool parts_of(JSContextRef context, JSValueRef list, std::vector<BytesPart>& parts) {
  if (!JSValueIsArray(context, list)) return false;
  JSObjectRef array = JSValueToObject(context, list, nullptr);
  JSStringRef length_name = JSStringCreateWithUTF8CString("length");
  std::size_t length = 0;
  const bool counted =
      size_of(context, JSObjectGetProperty(context, array, length_name, nullptr), 1 << 20, length);
  JSStringRelease(length_name);
  if (!counted || length % 4 != 0) return false;
  for (unsigned i = 0; i < length; i += 4) {
    JSValueRef key = JSObjectGetPropertyAtIndex(context, array, i, nullptr);
    JSValueRef buffer = JSObjectGetPropertyAtIndex(context, array, i + 1, nullptr);
    if (!JSValueIsString(context, key) ||
        JSValueGetTypedArrayType(context, buffer, nullptr) != kJSTypedArrayTypeArrayBuffer)
      return false;
    BytesPart part{utf8_of(context, key), JSValueToObject(context, buffer, nullptr), 0, 0};
    const auto room =
        static_cast<double>(JSObjectGetArrayBufferByteLength(context, part.buffer, nullptr));
    if (!size_of(context, JSObjectGetPropertyAtIndex(context, array, i + 2, nullptr), room,
                 part.offset) ||
        !size_of(context, JSObjectGetPropertyAtIndex(context, array, i + 3, nullptr),
                 room - static_cast<double>(part.offset), part.size))
      return false;
    parts.push_back(std::move(part));
  }
  return true;
}

// The bytes of a part. The pointer holds only until the next call into JavaScriptCore: copy at
// once.
const std::uint8_t* data_of(JSContextRef context, const BytesPart& part) {
  const auto* data = static_cast<const std::uint8_t*>(
      JSObjectGetArrayBufferBytesPtr(context, part.buffer, nullptr));
  return data ? data + part.offset : nullptr;
}

// A call's text as UTF-8 bytes ("ay"), written where the message keeps them: the text of a sync
// batch is megabytes, which a zero-filled buffer of the longest encoding and a second copy into
// the message would cost again.
GVariant* utf8_bytes_of(JSContextRef context, JSValueRef value) {
  JSStringRef text = JSValueToStringCopy(context, value, nullptr);
  const std::size_t most = JSStringGetMaximumUTF8CStringSize(text);
  auto* utf8 = static_cast<char*>(g_malloc(most));
  const std::size_t size = JSStringGetUTF8CString(text, utf8, most) - 1;
  JSStringRelease(text);
  return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, utf8, size, TRUE, g_free, utf8);
}

// The message of a call without bytes: its text inline, or from kShareFrom bytes on in a sealed
// memory file (inline after all when the file cannot be made). A sync batch applied is megabytes
// of text, which WebKit's message would copy several times over.
WebKitUserMessage* text_call(GVariant* message_text) {
  const gsize size = g_variant_get_size(message_text);
  if (size >= messages::kShareFrom) {
    memory_file::Owned file(memory_file::create("tavrin-call-text"));
    if (file.get() >= 0 &&
        memory_file::write_all(file.get(), g_variant_get_data(message_text), size) &&
        memory_file::seal(file.get())) {
      g_variant_unref(g_variant_ref_sink(message_text));
      const int fd = file.release();
      GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
      WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
          messages::kSharedCall,
          g_variant_new(messages::kSharedCallType, 0, static_cast<guint64>(size)), files);
      g_object_unref(files);
      return message;
    }
  }
  return webkit_user_message_new(messages::kCall, message_text);
}

// The message of a call with bytes: inline when they are small, else in a sealed memory file
// (inline after all when the file cannot be made); null when a buffer has gone.
WebKitUserMessage* bytes_call(JSContextRef context, GVariant* message_text,
                              const std::vector<BytesPart>& parts) {
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size;
  if (total >= messages::kShareFrom) {
    memory_file::Owned file(memory_file::create("tavrin-call"));
    bool written = file.get() >= 0;
    GVariantBuilder sizes;
    g_variant_builder_init(&sizes, G_VARIANT_TYPE("a(st)"));
    for (const auto& part : parts) {
      const std::uint8_t* data = data_of(context, part);
      written = written && (part.size == 0 || data) &&
                memory_file::write_all(file.get(), data, part.size);
      g_variant_builder_add(&sizes, "(st)", part.key.c_str(), static_cast<guint64>(part.size));
    }
    if (written && memory_file::seal(file.get())) {
      const int fd = file.release();
      GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
      GVariant* children[] = {message_text, g_variant_builder_end(&sizes), g_variant_new_handle(0)};
      WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
          messages::kSharedBytesCall, g_variant_new_tuple(children, 3), files);
      g_object_unref(files);
      return message;
    }
    g_variant_builder_clear(&sizes);
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a(say)"));
  for (const auto& part : parts) {
    const std::uint8_t* data = data_of(context, part);
    if (part.size > 0 && !data) {
      g_variant_builder_clear(&arguments);
      g_variant_unref(g_variant_ref_sink(message_text));
      return nullptr;
    }
    GVariant* pair[] = {g_variant_new_string(part.key.c_str()),
                        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data, part.size, 1)};
    g_variant_builder_add_value(&arguments, g_variant_new_tuple(pair, 2));
  }
  GVariant* children[] = {message_text, g_variant_builder_end(&arguments)};
  return webkit_user_message_new(messages::kBytesCall, g_variant_new_tuple(children, 2));
}

// send(text, resolve, reject[, parts]) or send(text, resolve, reject, null, known): the page's
// half of one call; `parts` are the bytes beside its text, [key, buffer, offset, size, ...];
// `known` makes it a kept call (Kept).
JSValueRef send(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                const JSValueRef arguments[], JSValueRef* exception) {
  std::vector<BytesPart> parts;
  Kept kept;
  if (count == 5 && JSValueIsNull(context, arguments[3]) &&
      JSValueIsString(context, arguments[4])) {
    kept.on = true;
    kept.known = utf8_of(context, arguments[4]);
  }
  if ((count != 3 && count != 4 && !kept.on) || !JSValueIsString(context, arguments[0]) ||
      !JSValueIsObject(context, arguments[1]) || !JSValueIsObject(context, arguments[2]) ||
      (count == 4 && !parts_of(context, arguments[3], parts))) {
    *exception = error_value(context, "send(text, resolve, reject[, parts]), or with null, known");
    return nullptr;
  }
  GVariant* text = utf8_bytes_of(context, arguments[0]);
  std::string call_text;
  if (count != 4) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(text, &size, 1));
    if (size <= kAskedAgainMost) call_text.assign(data, size);
  }
  WebKitUserMessage* message = nullptr;
  if (count == 4) {
    message = bytes_call(context, text, parts);
    if (!message) {
      *exception = error_value(context, "the bytes of the call are gone");
      return nullptr;
    }
  } else {
    message = text_call(text);
  }

  auto* call = new PendingCall{JSGlobalContextRetain(JSContextGetGlobalContext(context)),
                               JSValueToObject(context, arguments[1], nullptr),
                               JSValueToObject(context, arguments[2], nullptr),
                               std::move(call_text), std::move(kept)};
  warming().start(call->text);
  JSValueProtect(context, call->resolve);
  JSValueProtect(context, call->reject);
  webkit_web_page_send_message_to_view(page_of(function), message, nullptr, on_reply, call);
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
  const keys = Object.keys;
  const isView = ArrayBuffer.isView;
  const Bytes = Uint8Array;
  const Buffer = ArrayBuffer;
  // {call, bytes} as the text and [key, buffer, offset, size, ...]; null when it is not such a
  // call, which then goes WebKit's own way (and is refused there). The extension checks each
  // stretch against its buffer again: the page may have changed what these read.
  const bytesCall = (message) => {
    if (message === null || typeof message !== "object") return null;
    const text = message.call;
    const bytes = message.bytes;
    if (typeof text !== "string" || bytes === null || typeof bytes !== "object") return null;
    const parts = [];
    for (const key of keys(bytes)) {
      const value = bytes[key];
      if (value instanceof Bytes && isView(value))
        parts.push(key, value.buffer, value.byteOffset, value.byteLength);
      else if (value instanceof Buffer) parts.push(key, value, 0, value.byteLength);
      else return null;
    }
    return { text, parts };
  };
  // {call, known} as the text and the digest; null when it is not such a call.
  const keptCall = (message) => {
    if (message === null || typeof message !== "object" || message.bytes !== undefined)
      return null;
    const text = message.call;
    const known = message.known;
    return typeof text === "string" && typeof known === "string" ? { text, known } : null;
  };
  // The reply comes from outside the page's event loop: settled there, the work its promise
  // starts would wait for the page's next task (often the next key press) to be finished, so each
  // call settles in a task of its own.
  const later = window.setTimeout.bind(window);
  Object.defineProperty(prototype, "takesBytes", { value: true });
  prototype.postMessage = function postMessage(message) {
    if (this !== handler) return post.call(this, message);
    const kept = typeof message === "string" ? null : keptCall(message);
    const withBytes = typeof message === "string" || kept ? null : bytesCall(message);
    if (typeof message !== "string" && !withBytes && !kept) return post.call(this, message);
    return new Promise((resolve, reject) => {
      // form: 0 the page's string, 1 a large ASCII text's bytes to decode, 2 a bytes answer,
      // 3 the text a kept call's page holds. An ASCII text's bytes are decoded at once: their
      // array is the next answer's too.
      const settle = (answer, form, digest) => {
        let value = answer;
        try {
          if (form === 1) value = decode(answer);
        } catch (error) {
          later(() => reject(error), 0);
          return;
        }
        if (kept) value = { text: form === 3 ? null : value, digest };
        later(() => resolve(value), 0);
      };
      const fail = (error) => later(() => reject(error), 0);
      if (withBytes) send(withBytes.text, settle, fail, withBytes.parts);
      else if (kept) send(kept.text, settle, fail, null, kept.known);
      else send(message, settle, fail);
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
