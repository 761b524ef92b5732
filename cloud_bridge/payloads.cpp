/*
 * Turns the bridge's parsed JSON payloads into structs and its answer structs back into JSON. A
 * public reader hands its record function to util::read_record with the shared shape and style,
 * and that function pulls fields out of the RecordReader, passing further functions for nested
 * records. Record functions do not test for faults between fields: a field reader reports a fault
 * on the RecordReader and returns an empty value. Writers build their Json from the inner records
 * outward, except the read answer, which is put together as text.
 */
#include "cloud_bridge/payloads.h"

#include "util/base64.h"
#include "util/json_record.h"

#include <cmath>
#include <limits>

namespace journaling_app::cloud_bridge {

namespace {

using util::Json;

std::string backquoted(std::string_view path) {
  return "`" + std::string(path) + "`";
}

// The empty path stands for the payload itself, which has no key to name, so a payload of 5 gives
// "invalid type for the payload: expected an object, found number".
std::string not_an_object(std::string_view, std::string_view path, const Json& found) {
  return "invalid type for " + (path.empty() ? std::string("the payload") : backquoted(path)) +
         ": expected an object, found " + found.type_name();
}

std::string missing(std::string_view path) {
  return "missing field " + backquoted(path);
}

// The JSON type name is "number" for whole and fractional numbers alike, so 2.5 in place of an
// integer is described by its fraction instead of as "found number".
std::string mistyped(std::string_view path, std::string_view expected, const Json& found, bool) {
  const std::string kind = found.is_number_float() ? "a number with a fraction" : found.type_name();
  return "invalid type for " + backquoted(path) + ": expected " + std::string(expected) +
         ", found " + kind;
}

// Objects only, so no array is ever measured; a null field is absent; faults name the key path.
constexpr util::RecordWording kWording = {not_an_object, nullptr, missing, mistyped};
constexpr util::RecordStyle kStyle{
    .null_is_absent = true, .whole_paths = true, .wording = &kWording};

// Objects are read by key alone: a shape names no keys.
constexpr util::RecordShape kPayload{"payload", {}};
constexpr util::RecordShape kTarget{"BridgeTarget", {}};
constexpr util::RecordShape kOptions{"BridgeTargetOptions", {}};
constexpr util::RecordShape kMetadata{"BridgeArtifactMetadata", {}};
constexpr util::RecordShape kArtifact{"BridgeArtifact", {}};
constexpr util::RecordShape kProcessOptions{"BridgeArtifactProcessOptions", {}};

// A signed 64-bit integer; a number without a fraction is one, whatever its notation.
std::optional<std::int64_t> optional_integer(util::RecordReader& r, std::string_view key) {
  const Json* v = r.optional_value(key);
  if (v == nullptr) return std::nullopt;
  // An absent field and a fault both come back as nullopt. Only the report made on the reader
  // tells them apart, so it has to come before the return.
  const auto out_of_range = [&] {
    r.fail("invalid value for " + backquoted(r.path_of(key)) +
           ": out of the range of a 64-bit integer");
    return std::nullopt;
  };
  // This test comes first because is_number_integer is also true for unsigned values. Without it
  // 9223372036854775808, one above INT64_MAX, would be read as a negative number.
  if (v->is_number_unsigned()) {
    if (v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return out_of_range();
    return static_cast<std::int64_t>(v->get<std::uint64_t>());
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  // Takes 3.0 as 3 and 1e3 as 1000, but reports 2.5 as mistyped. Integers too long for 64 bits
  // also arrive here, since the parser keeps them as doubles: 18446744073709551616 has no fraction
  // and is refused by the range test.
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (d != std::trunc(d)) {
      r.mistyped(key, "an integer", *v);
      return std::nullopt;
    }
    // 2^63 itself is not representable; every smaller whole double is.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return out_of_range();
    // The range test must stay ahead of this cast, because converting a double that does not fit
    // the integer type is undefined behaviour.
    return static_cast<std::int64_t>(d);
  }
  r.mistyped(key, "an integer", *v);
  return std::nullopt;
}

// An empty array is a valid, empty list. One item that is not a string discards the whole list, so
// a partly read one is never returned; a null item counts as such a fault, because the rule that
// null means absent is for fields.
std::vector<std::string> texts(util::RecordReader& r, std::string_view key) {
  std::vector<std::string> out;
  const Json* v = r.value(key);
  if (v == nullptr) return out;
  if (!v->is_array()) {
    r.mistyped(key, "an array", *v);
    return out;
  }
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i) {
    const Json& item = (*v)[i];
    if (!item.is_string()) {
      // The index becomes part of the path, counted from zero: a number in second place is
      // reported for `artifactIds[1]`.
      r.mistyped(std::string(key) + "[" + std::to_string(i) + "]", "a string", item);
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

BridgeTargetOptions read_options(util::RecordReader& r) {
  BridgeTargetOptions o;
  o.containerIdentifier = r.optional_text("containerIdentifier");
  o.databaseScope = r.optional_text("databaseScope");
  o.zoneName = r.optional_text("zoneName");
  o.subscriptionId = r.optional_text("subscriptionId");
  return o;
}

BridgeTarget read_target(util::RecordReader& r) {
  BridgeTarget t;
  t.identifier = r.text("identifier");
  // Options of {} give a present struct with four empty members, while absent or null options give
  // nullopt.
  t.options = r.optional_record("options", kOptions, read_options);
  return t;
}

// Times are kept as the text that came in and are not parsed here; changeCount is the one field
// read as a number.
BridgeArtifactMetadata read_metadata(util::RecordReader& r) {
  BridgeArtifactMetadata m;
  m.deviceId = r.optional_text("deviceId");
  m.exportedAt = r.optional_text("exportedAt");
  m.changeCount = optional_integer(r, "changeCount");
  m.changeToken = r.optional_text("changeToken");
  m.checksum = r.optional_text("checksum");
  m.createdAt = r.optional_text("createdAt");
  m.modifiedAt = r.optional_text("modifiedAt");
  m.zoneName = r.optional_text("zoneName");
  m.databaseScope = r.optional_text("databaseScope");
  return m;
}

BridgeArtifact read_artifact(util::RecordReader& r) {
  BridgeArtifact a;
  a.id = r.text("id");
  // The metadata object is required even though its own fields are all optional, so {} is the
  // least a caller can send.
  a.metadata = r.record("metadata", kMetadata, read_metadata);
  return a;
}

BridgeArtifactProcessOptions read_process_options(util::RecordReader& r) {
  BridgeArtifactProcessOptions o;
  o.keepRemoteCopy = r.optional_boolean("keepRemoteCopy");
  o.changeToken = r.optional_text("changeToken");
  return o;
}

// ListPayload is an alias of EnsurePayload, so this function fits list requests as well.
EnsurePayload read_ensure(util::RecordReader& r) {
  return {r.record("target", kTarget, read_target)};
}

ReadPayload read_read(util::RecordReader& r) {
  ReadPayload p;
  p.target = r.record("target", kTarget, read_target);
  p.artifactId = r.text("artifactId");
  return p;
}

WritePayload read_write(util::RecordReader& r) {
  WritePayload p;
  p.target = r.record("target", kTarget, read_target);
  // Unlike a read, a write may leave the id out, and the empty optional passes that on to the
  // caller.
  p.artifactId = r.optional_text("artifactId");
  // The text stays in Base64 and is not decoded here, so malformed Base64 gets through this reader
  // and has to be caught where it is decoded.
  p.payload = r.text("payload");
  p.metadata = r.record("metadata", kMetadata, read_metadata);
  return p;
}

DeletePayload read_delete(util::RecordReader& r) {
  DeletePayload p;
  p.target = r.record("target", kTarget, read_target);
  p.artifactIds = texts(r, "artifactIds");
  return p;
}

MarkPayload read_mark(util::RecordReader& r) {
  MarkPayload p;
  p.target = r.record("target", kTarget, read_target);
  p.artifact = r.record("artifact", kArtifact, read_artifact);
  p.options = r.optional_record("options", kProcessOptions, read_process_options);
  return p;
}

// Tests presence, not content: an empty string is still written, and only an absent value leaves
// its key out.
void put(Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

Json to_json(const BridgeArtifactMetadata& m) {
  Json out = Json::object();
  put(out, "deviceId", m.deviceId);
  put(out, "exportedAt", m.exportedAt);
  // Tests the optional and not the number, so a count of 0 is written.
  if (m.changeCount) out["changeCount"] = *m.changeCount;
  put(out, "changeToken", m.changeToken);
  put(out, "checksum", m.checksum);
  put(out, "createdAt", m.createdAt);
  put(out, "modifiedAt", m.modifiedAt);
  put(out, "zoneName", m.zoneName);
  put(out, "databaseScope", m.databaseScope);
  return out;
}

}  // namespace

Result<EnsurePayload> read_ensure_payload(const Json& value) {
  return util::read_record(value, kPayload, kStyle, read_ensure);
}

Result<ReadPayload> read_read_payload(const Json& value) {
  return util::read_record(value, kPayload, kStyle, read_read);
}

Result<WritePayload> read_write_payload(const Json& value) {
  return util::read_record(value, kPayload, kStyle, read_write);
}

Result<DeletePayload> read_delete_payload(const Json& value) {
  return util::read_record(value, kPayload, kStyle, read_delete);
}

Result<MarkPayload> read_mark_payload(const Json& value) {
  return util::read_record(value, kPayload, kStyle, read_mark);
}

Json to_json(const BridgeArtifact& artifact) {
  return Json{{"id", artifact.id}, {"metadata", to_json(artifact.metadata)}};
}

Json to_json(const ListResponse& response) {
  // Starting from an explicit array makes an empty listing come out as [] and not as null.
  Json artifacts = Json::array();
  for (const auto& a : response.artifacts) artifacts.push_back(to_json(a));
  // The double braces make this an object with one key; with single braces it would be a
  // two-element array.
  return Json{{"artifacts", std::move(artifacts)}};
}

std::string answer_text(const ReadResponse& response) {
  // The text is assembled by hand, so the sorted key order is kept by hand too: "metadata" before
  // "payload". A new field has to be placed by its name.
  std::string out = R"({"metadata":)" + util::dump(to_json(response.metadata)) + R"(,"payload":")";
  // Base64 writes four characters for every three bytes begun, so 5 bytes need (5 + 2) / 3 * 4 =
  // 8. The last 3 leave room for the closing quote and brace, so appending does not reallocate.
  out.reserve(out.size() + (response.payload.size() + 2) / 3 * 4 + 3);
  util::base64_append(out, response.payload);
  out += "\"}";
  return out;
}

Json to_json(const WriteResponse& response) {
  return Json{{"artifact", to_json(response.artifact)}};
}

Json simple_response() {
  return Json{{"success", true}};
}

}  // namespace journaling_app::cloud_bridge
