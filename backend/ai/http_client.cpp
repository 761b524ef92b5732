/*
 * Sends one HTTP POST through a libcurl that is opened at run time. curl() hands out a table of
 * function pointers, filled on first use, through which http_post, percent_encode and the deleters
 * make their calls. During a transfer curl feeds on_header and on_body, which record the status,
 * the end of the headers and the body in one Transfer. http_post then weighs that record against
 * curl's result code to tell a complete answer, a cut or broken one and no answer apart.
 */
#include "ai/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

namespace journaling_app::ai {

namespace {

// libcurl and the TLS, LDAP and SSH libraries it brings are loaded on the first request rather
// than with the program: they added about ten milliseconds to every start and four megabytes to
// the program's memory, for a feature many never use.
struct Curl {
  // decltype does not evaluate its operand, so curl's header supplies the types without a
  // link-time reference to the library. A pointer added here also needs its find() in load_curl,
  // or it stays null.
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  // Variadic, so nothing converts the arguments: options that take a number need a real long (1L,
  // not 1) or a curl_off_t.
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_escape) easy_escape;
  decltype(&curl_free) free;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_strerror) url_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The loaded library's functions, or why it could not be loaded.
struct LoadedCurl {
  Curl curl{};
  // Empty means loaded; curl() decides by this alone, so a failed load has to leave a text here.
  std::string error;
};

// Looks up one symbol and stores it in the field passed in. The cast accepts whatever address
// comes back, so a name paired with the wrong field would go unnoticed until the call.
template <typename Function>
bool find(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) error = std::string("libcurl has no ") + name;
  return function != nullptr;
}

LoadedCurl load_curl() {
  LoadedCurl loaded;
  // RTLD_NOW resolves undefined functions here, so a broken dependency shows up as a load error
  // and not in the middle of a request. RTLD_LOCAL keeps the symbols out of the lookup for
  // libraries loaded later.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror() may return null, and a std::string must not be built from that.
    const char* why = dlerror();
    loaded.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown error");
    return loaded;
  }
  Curl& c = loaded.curl;
  std::string& e = loaded.error;
  // The && chain stops at the first missing function, so the error names that one.
  const bool found = find(library, "curl_global_init", c.global_init, e) &&
                     find(library, "curl_easy_init", c.easy_init, e) &&
                     find(library, "curl_easy_cleanup", c.easy_cleanup, e) &&
                     find(library, "curl_easy_setopt", c.easy_setopt, e) &&
                     find(library, "curl_easy_perform", c.easy_perform, e) &&
                     find(library, "curl_easy_strerror", c.easy_strerror, e) &&
                     find(library, "curl_easy_escape", c.easy_escape, e) &&
                     find(library, "curl_free", c.free, e) && find(library, "curl_url", c.url, e) &&
                     find(library, "curl_url_cleanup", c.url_cleanup, e) &&
                     find(library, "curl_url_set", c.url_set, e) &&
                     find(library, "curl_url_strerror", c.url_strerror, e) &&
                     find(library, "curl_slist_append", c.slist_append, e) &&
                     find(library, "curl_slist_free_all", c.slist_free_all, e);
  if (!found) return loaded;  // the library stays loaded: it may be in use elsewhere
  // Has to come before the first easy_init. Running inside the initializer of curl()'s static, it
  // is called once even when several threads make their first request together.
  c.global_init(CURL_GLOBAL_DEFAULT);
  return loaded;
}

// Loaded once, on first use; null with `error` set when it cannot be.
const Curl* curl(std::string* error = nullptr) {
  // A failed load is kept as well: later calls return the same error without trying again.
  static const LoadedCurl kLoaded = load_curl();
  if (!kLoaded.error.empty()) {
    if (error) *error = kLoaded.error;
    return nullptr;
  }
  return &kLoaded.curl;
}

struct EasyDeleter {
  // curl() is not checked for null here or in the deleters below: unique_ptr skips null pointers,
  // and a non-null one can only have come from a loaded library.
  void operator()(CURL* handle) const { curl()->easy_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl()->url_cleanup(url); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl()->slist_free_all(list); }
};

// What the transfer has seen of the answer so far.
struct Transfer {
  // Stays 0 until a status line has arrived.
  long status = 0;
  bool headers_done = false;
  std::string body;
  std::uint64_t max_body_bytes = 0;
  bool too_large = false;
};

// curl calls this once per header line, status lines included. "HTTP/1.1 404 Not Found" has its
// first space at index 8, so the number is read from index 9 and gives 404. The blank line ends
// the headers only for a status of 200 or more; after a 100 the real answer is still to come.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after a 1xx answer there is another).
    transfer->headers_done = false;
    const auto space = line.find(' ');
    transfer->status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
  } else if ((line == "\r\n" || line == "\n") && transfer->status >= 200) {
    transfer->headers_done = true;
  }
  return size * count;
}

// Takes the body up to its limit; a body that goes on past it ends the transfer there.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Cannot wrap below zero, since the body never grows past the limit. With a limit of 10 and 8
  // bytes held, a chunk of 5 finds room for 2: those are kept, too_large is set and the transfer
  // ends. A chunk of exactly 2 fits and is no overflow.
  const std::uint64_t room = transfer->max_body_bytes - transfer->body.size();
  if (n > room) {
    transfer->body.append(data, static_cast<std::size_t>(room));
    transfer->too_large = true;
    return 0;  // anything but n aborts the transfer
  }
  transfer->body.append(data, n);
  return n;
}

std::unexpected<HttpError> not_sent(std::string text) {
  return std::unexpected(HttpError{HttpError::Kind::NotSent, std::move(text)});
}

}  // namespace

std::expected<HttpResponse, HttpError> http_post(const HttpRequest& request,
                                                 const HttpOptions& options) {
  std::string unloaded;
  const Curl* c = curl(&unloaded);
  if (c == nullptr) return std::unexpected(HttpError{HttpError::Kind::ClientNotBuilt, unloaded});
  std::unique_ptr<CURL, EasyDeleter> handle(c->easy_init());
  std::unique_ptr<CURLU, UrlDeleter> url(c->url());
  if (!handle || !url)
    return std::unexpected(HttpError{HttpError::Kind::ClientNotBuilt, "out of memory"});

  // Parsed here without guessing a scheme, so an address without one fails instead of going out
  // as http. curl's URL error texts do not repeat the URL.
  if (CURLUcode rc = c->url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0); rc != CURLUE_OK)
    return not_sent(c->url_strerror(rc));

  // "Expect:" with no value keeps curl from waiting for a 100 Continue on larger bodies.
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    // Appending returns the list's head, so ownership is released to the call and taken back from
    // its result.
    headers.reset(c->slist_append(headers.release(), line.c_str()));
  }
  headers.reset(c->slist_append(headers.release(), "Expect:"));
  if (!headers) return std::unexpected(HttpError{HttpError::Kind::ClientNotBuilt, "out of memory"});

  Transfer transfer;
  transfer.max_body_bytes = options.max_body_bytes;
  // Zeroed so that an empty first character later shows that curl wrote no text of its own. It has
  // to outlive the transfer, as curl writes into it.
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  c->easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  c->easy_setopt(h, CURLOPT_CURLU, url.get());
  // The URL parser accepts other schemes that curl knows, such as ftp; this makes the transfer
  // refuse them.
  c->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect would resend a key to whatever host the Location names: a 3xx is the answer.
  c->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Checks the certificate's chain of trust; the 2 on the next option also demands that the
  // certificate names the host.
  c->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  c->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) c->easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  // Worker threads: no SIGALRM for timeouts.
  c->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Limits the transfer as a whole, not each step; curl takes 0 as no limit.
  const long timeout_ms = options.timeout.count();
  c->easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  // Keeps a proxy's answer to CONNECT away from on_header. Its "200" and blank line would
  // otherwise set headers_done, and a TLS failure after that would pass for a 200 answer with a
  // broken body instead of NotSent.
  c->easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  c->easy_setopt(h, CURLOPT_POST, 1L);
  // curl keeps this pointer and does not copy the bytes, so request.body must stay unchanged until
  // easy_perform returns.
  c->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  // With the size given, curl does not look for a terminating NUL, so the body may contain one.
  c->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  c->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  c->easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  c->easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  c->easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  c->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode rc = c->easy_perform(h);
  if (rc == CURLE_OK)
    return HttpResponse{transfer.status, std::move(transfer.body), std::nullopt, false};
  // on_body's deliberate stop reaches us as a write error; the flag tells it from a real one. The
  // caller gets the truncated body with body_too_large set, not an error.
  if (rc == CURLE_WRITE_ERROR && transfer.too_large)
    return HttpResponse{transfer.status, std::move(transfer.body), std::nullopt, true};
  // The buffer's text is the more specific one; the general text for the code stands in when it is
  // empty.
  std::string text = error_buffer[0] != '\0' ? error_buffer : c->easy_strerror(rc);
  // Without complete headers there is no answer to report, even if a status line came in. Past
  // that point the status is known, so the failure travels as body_error beside the partial body.
  if (!transfer.headers_done) return not_sent(std::move(text));
  return HttpResponse{transfer.status, std::move(transfer.body), std::move(text), false};
}

// The number is kept even for a status without a phrase: 404 gives "404 Not Found", 299 gives just
// "299".
std::string status_text(long status) {
  const char* phrase = nullptr;
  switch (status) {
    // clang-format off
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 102: phrase = "Processing"; break;
    case 103: phrase = "Early Hints"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 203: phrase = "Non-Authoritative Information"; break;
    case 204: phrase = "No Content"; break;
    case 205: phrase = "Reset Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 207: phrase = "Multi-Status"; break;
    case 208: phrase = "Already Reported"; break;
    case 226: phrase = "IM Used"; break;
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 305: phrase = "Use Proxy"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 425: phrase = "Too Early"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    // clang-format on
    default:
      break;
  }
  std::string text = std::to_string(status);
  if (phrase != nullptr) text += std::string(" ") + phrase;
  return text;
}

// Returns an empty string when libcurl cannot be loaded or the escaping fails, so callers cannot
// tell that from an empty result.
std::string percent_encode(std::string_view text) {
  const Curl* c = curl();
  if (c == nullptr) return {};
  // The length is passed because a string_view need not end in NUL. The result is curl's own
  // allocation and goes back through curl_free once copied.
  char* escaped = c->easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return {};
  std::string out(escaped);
  c->free(escaped);
  return out;
}

}  // namespace journaling_app::ai
