#include "cloudkit/native.h"

#include <memory>

#include "bridge_api/ck_bridge.h"
#include "util/base64.h"
#include "util/utf8.h"

namespace journaling_app::cloudkit::native {

namespace {

using util::Json;

// A text the bridge handed out, released however the call ends.
using BridgeText = std::unique_ptr<char, decltype(&ck_bridge_free)>;

// The text as the bridge's C string; a NUL inside it would cut it short.
Result<void> check_no_nul(std::string_view text, std::string_view what) {
  if (auto at = text.find('\0'); at != std::string_view::npos)
    return fail(std::string(what) + " holds a NUL byte at position " + std::to_string(at));
  return ok();
}

// The answer read into a record; `read` fails on any other shape.
template <typename T>
Result<T> read_answer(Result<Json> answer, Result<T> (*read)(const Json&)) {
  if (!answer) return std::unexpected(answer.error());
  return read(*answer);
}

Result<void> succeeded(const Result<Json>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return ok();
}

// Runs one bridge operation with the payload's text: the answer's text as the bridge handed it
// out, null when it gave none.
Result<BridgeText> run_bridge(std::string_view operation, const std::string& payload_text) {
  if (auto r = check_no_nul(operation, "The operation name"); !r) return std::unexpected(r.error());
  const std::string name(operation);
  if (auto r = check_no_nul(payload_text, "The payload"); !r) return std::unexpected(r.error());

  char* error_out = nullptr;
  BridgeText result(ck_bridge_perform(name.c_str(), payload_text.c_str(), &error_out),
                    &ck_bridge_free);
  BridgeText error(error_out, &ck_bridge_free);
  if (error) return fail(util::utf8_lossy(error.get()));  // a result beside it goes unread
  return result;
}

// The answer read with `read` where the bridge wrote it (a read's answer is tens of megabytes),
// mended first if it is not UTF-8; `empty` for no answer.
template <typename T, typename Read>
Result<T> read_bridge_answer(const BridgeText& result, T empty, Read read) {
  const std::string_view answer(result ? result.get() : "");
  if (answer.empty()) return empty;
  if (!util::is_valid_utf8(answer)) return read(util::utf8_lossy(answer));
  return read(answer);
}

Result<Json> perform_bridge_text(std::string_view operation, const std::string& payload_text) {
  auto result = run_bridge(operation, payload_text);
  if (!result) return std::unexpected(result.error());
  return read_bridge_answer<Json>(*result, Json(nullptr),
                                  [](std::string_view text) { return util::parse(text); });
}

}  // namespace

Result<Json> perform_bridge(std::string_view operation, const Json& payload) {
  return perform_bridge_text(operation, util::dump(payload));
}

Result<void> ensure_target(CloudKitTarget target) {
  return succeeded(perform_bridge("ensure_target", Json{{"target", to_json(target)}}));
}

Result<CloudKitListResponse> list_artifacts(CloudKitTarget target) {
  auto answer = perform_bridge("list_artifacts", Json{{"target", to_json(target)}});
  if (answer && answer->is_null()) return CloudKitListResponse{};
  return read_answer(std::move(answer), &list_response_from_json);
}

Result<std::vector<std::uint8_t>> read_artifact(CloudKitTarget target, std::string artifact_id) {
  const std::string request =
      util::dump(Json{{"artifactId", std::move(artifact_id)}, {"target", to_json(target)}});
  auto result = run_bridge("read_artifact", request);
  if (!result) return std::unexpected(result.error());
  // The payload's text is decoded where the answer holds it, which a copy would cost megabytes
  // of; a mended answer is kept here for as long.
  std::string mended;
  auto answer = read_bridge_answer<util::TakenString>(
      *result, util::TakenString{Json(nullptr), {}, nullptr}, [&](std::string_view text) {
        if (text.data() != result->get()) text = mended = text;
        return util::parse_taking_string(text, "payload");
      });
  if (!answer) return std::unexpected(answer.error());
  if (auto response = read_response_from_json(answer->value); !response)
    return std::unexpected(response.error());
  return util::base64_decode(answer->taken);
}

Result<CloudKitWriteResponse> write_artifact(CloudKitTarget target,
                                             std::span<const std::uint8_t> payload,
                                             CloudKitArtifactMetadata metadata) {
  // Written as util::dump writes the object, keys sorted, with the payload's Base64 (which needs
  // no escaping) appended in place rather than copied through a JSON value.
  const Json artifact_id = metadata.artifactId ? Json(*metadata.artifactId) : Json(nullptr);
  std::string text = R"({"artifactId":)" + util::dump(artifact_id) + R"(,"metadata":)" +
                     util::dump(to_json(metadata)) + R"(,"payload":")";
  const std::string rest = R"(","target":)" + util::dump(to_json(target)) + "}";
  text.reserve(text.size() + (payload.size() + 2) / 3 * 4 + rest.size() + 1);
  util::base64_append(text, payload);
  text += rest;
  return read_answer(perform_bridge_text("write_artifact", text), &write_response_from_json);
}

Result<void> delete_artifacts(CloudKitTarget target, std::vector<std::string> artifact_ids) {
  return succeeded(perform_bridge(
      "delete_artifacts",
      Json{{"artifactIds", Json(std::move(artifact_ids))}, {"target", to_json(target)}}));
}

Result<void> mark_processed(CloudKitTarget target, CloudKitArtifact artifact,
                            std::optional<CloudKitProcessOptions> options) {
  return succeeded(perform_bridge("mark_processed",
                                  Json{{"artifact", to_json(artifact)},
                                       {"options", options ? to_json(*options) : Json(nullptr)},
                                       {"target", to_json(target)}}));
}

}  // namespace journaling_app::cloudkit::native
