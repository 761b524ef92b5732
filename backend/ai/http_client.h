#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One HTTP POST per call over libcurl, built from scratch each time (no connection is reused).
// Error texts come from curl's error buffer and never hold the request URL or a header: a caller
// may carry a secret in either.
namespace journaling_app::ai {

struct HttpOptions {
  // From connecting until the whole answer body has been read.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  // Extra trust anchor (PEM file) on top of the system's; tests only. Verification of the peer and
  // of its host name is always on.
  std::string ca_file;
  // The answer's body is read no further than this.
  std::uint64_t max_body_bytes = std::uint64_t{8} << 20;
};

struct HttpRequest {
  std::string url;  // only http:// and https:// are fetched
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the transfer failed after the status line and headers had arrived: the body is
  // incomplete and this is why.
  std::optional<std::string> body_error;
  // The body went on past the options' max_body_bytes: reading stopped there, and `body` holds
  // what came until then.
  bool body_too_large = false;
};

struct HttpError {
  enum class Kind {
    ClientNotBuilt,  // curl could not make a handle
    NotSent,         // no answer came: bad URL, no connection, TLS failure, timeout
  };
  Kind kind;
  std::string text;
};

std::expected<HttpResponse, HttpError> http_post(const HttpRequest& request,
                                                 const HttpOptions& options = {});

// "200 OK", "404 Not Found": the status and its standard reason phrase (the number alone when the
// status has none).
std::string status_text(long status);

// Percent-encodes everything but the unreserved characters, for a query value.
std::string percent_encode(std::string_view text);

}  // namespace journaling_app::ai
