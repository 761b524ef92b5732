#include "cloud_bridge/bridge.h"

#include <algorithm>
#include <cstdio>

#include "cloud_bridge/cloud_folder.h"
#include "cloud_bridge/errors.h"
#include "util/json.h"
#include "util/utf8.h"

namespace journaling_app::cloud_bridge {

namespace {

// A text read with nothing taken out of it.
Result<util::TakenString> whole(Result<util::Json> value) {
  if (!value) return std::unexpected(value.error());
  return util::TakenString{std::move(*value), {}, nullptr};
}

template <typename T>
std::unexpected<Error> failure(const Result<T>& r) {
  return std::unexpected(r.error());
}

// Answers are written with sorted keys and without whitespace; every text in them is UTF-8 already
// (payloads are read as UTF-8 and the store keeps what it was given), so writing cannot fail.
std::string encode(const util::Json& answer) {
  return util::dump(answer);
}

}  // namespace

// Flushed once a request has ended (perform), not line by line: a read logs four lines, and on a
// loaded machine each write to the terminal or pipe cost more than the rest of the read's work.
void log_to_stdout(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
}

CloudKitBridge::CloudKitBridge(std::shared_ptr<CloudService> service, BridgeTimeouts timeouts,
                               LogSink log)
    : service_(std::move(service)), timeouts_(timeouts), log_(std::move(log)) {}

CloudKitBridge& CloudKitBridge::shared() {
  // Never destroyed: a request may still be running on another thread while the process exits.
  static CloudKitBridge* const kBridge = new CloudKitBridge(make_cloud_folder_service());
  return *kBridge;
}

Result<std::string> CloudKitBridge::perform(std::string_view operation,
                                            std::string_view payloadJSON) {
  auto answer = queue_.sync([&] { return dispatch(operation, payloadJSON); });
  std::fflush(stdout);
  return answer;
}

Result<std::string> CloudKitBridge::dispatch(std::string_view operation,
                                             std::string_view payloadJSON) {
  static constexpr std::string_view kOperations[] = {"ensure_target",    "list_artifacts",
                                                     "read_artifact",    "write_artifact",
                                                     "delete_artifacts", "mark_processed"};
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) == std::end(kOperations))
    return fail(CloudKitBridgeError::unsupportedOperation, operation);

  if (!util::is_valid_utf8(payloadJSON)) return fail(CloudKitBridgeError::invalidPayloadEncoding);
  // A write's payload is taken out as the text is read, which would otherwise copy it.
  auto given = operation == "write_artifact" ? util::parse_taking_string(payloadJSON, "payload")
                                             : whole(util::parse(payloadJSON));
  if (!given) return failure(given);
  util::Json* json = &given->value;

  if (operation == "ensure_target") {
    auto p = read_ensure_payload(*json);
    if (!p) return failure(p);
    if (auto r = ensure_target(p->target); !r) return failure(r);
    return encode(simple_response());
  }
  if (operation == "list_artifacts") {
    auto p = read_ensure_payload(*json);
    if (!p) return failure(p);
    auto listed = list_artifacts(p->target);
    if (!listed) return failure(listed);
    return encode(to_json(*listed));
  }
  if (operation == "read_artifact") {
    auto p = read_read_payload(*json);
    if (!p) return failure(p);
    auto read = read_artifact(p->target, p->artifactId);
    if (!read) return failure(read);
    return answer_text(*read);
  }
  if (operation == "write_artifact") {
    auto p = read_write_payload(*json);
    if (!p) return failure(p);
    auto written = write_artifact(p->target, p->artifactId, given->taken, p->metadata);
    if (!written) return failure(written);
    return encode(to_json(*written));
  }
  if (operation == "delete_artifacts") {
    auto p = read_delete_payload(*json);
    if (!p) return failure(p);
    if (auto r = delete_artifacts(p->target, p->artifactIds); !r) return failure(r);
    return encode(simple_response());
  }
  // mark_processed: reading the payload checks its form; nothing is acted on.
  auto p = read_mark_payload(*json);
  if (!p) return failure(p);
  return encode(simple_response());
}

}  // namespace journaling_app::cloud_bridge
