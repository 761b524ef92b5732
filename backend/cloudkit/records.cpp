/*
 * Turns the cloud records into JSON and back. Reading goes through util::read_record, which
 * combines a shape (a record's name and keys), a style and a function that pulls the fields from a
 * RecordReader; those functions return plain values and report trouble to the reader, so the
 * Result is made in one place. Writing goes through the json_of templates, with sorted keys for
 * the bridge and declared order for command answers. Key names stand in both halves and must be
 * kept in step.
 */
#include "cloudkit/records.h"

#include "util/json_record.h"

namespace journaling_app::cloudkit {

namespace {

using util::Json;
using OrderedJson = nlohmann::ordered_json;

// Command arguments may give a record as an array of its field values; the bridge's answers may
// not.
enum class Form { argument, answer };

// The reader's words for a value it did not expect.
std::string found(const Json& v) {
  // nlohmann parses a whole number as unsigned when it has no minus sign and as signed when it has
  // one, so both types share one wording: 7 and -7 are both called an integer, while 1.5 is a
  // floating point.
  switch (v.type()) {
    case Json::value_t::string:
      return "string " + util::dump(v);
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + util::dump(v) + "`";
    case Json::value_t::number_float:
      return "floating point `" + util::dump(v) + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "null";
  }
}

std::string invalid_value(const Json& v, std::string_view expected) {
  return "invalid value: " + found(v) + ", expected " + std::string(expected);
}

// The second parameter is there only to fit the signature util::RecordWording expects. For a list
// given as a target the text is "invalid type: sequence, expected struct CloudKitTarget".
std::string wrong_record(std::string_view record, std::string_view, const Json& v) {
  return "invalid type: " + found(v) + ", expected struct " + std::string(record);
}

// With the record CloudKitTarget, a length of 1 and 3 fields, this gives "invalid length 1,
// expected struct CloudKitTarget with 3 elements".
std::string wrong_length(std::string_view record, std::size_t length, std::size_t fields) {
  return "invalid length " + std::to_string(length) + ", expected struct " + std::string(record) +
         " with " + std::to_string(fields) + " elements";
}

std::string missing(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

// The text names the type found and the type expected, but not the field; the first parameter and
// the flag go unused.
std::string mistyped(std::string_view, std::string_view expected, const Json& v, bool) {
  return "invalid type: " + found(v) + ", expected " + std::string(expected);
}

constexpr util::RecordWording kWording = {wrong_record, wrong_length, missing, mistyped};
// Trailing optional fields may be left out of an argument's array.
constexpr util::RecordStyle kArgument{.array_form = util::ArrayForm::LeadingFields,
                                      .wording = &kWording};
constexpr util::RecordStyle kAnswer{.wording = &kWording};

// The order of the keys in these lists carries meaning: an argument given as an array is matched
// to them by position. For a target, ["cloudkit", "a"] sets kind and identifier and leaves options
// out. Swapping two keys still compiles but changes what such arrays mean.
constexpr std::string_view kOptionsKeys[] = {"containerIdentifier", "databaseScope", "zoneName",
                                             "subscriptionId"};
constexpr util::RecordShape kOptions{"CloudKitTargetOptions", kOptionsKeys};
constexpr std::string_view kTargetKeys[] = {"kind", "identifier", "options"};
constexpr util::RecordShape kTarget{"CloudKitTarget", kTargetKeys};
// A key inserted anywhere but at the end shifts the later elements of metadata given as an array.
constexpr std::string_view kMetadataKeys[] = {
    "artifactId", "deviceId", "exportedAt",    "changeCount", "changeToken", "checksum",
    "recordName", "zoneName", "databaseScope", "createdAt",   "modifiedAt"};
constexpr util::RecordShape kMetadata{"CloudKitArtifactMetadata", kMetadataKeys};
constexpr std::string_view kArtifactKeys[] = {"id", "metadata"};
constexpr util::RecordShape kArtifact{"CloudKitArtifact", kArtifactKeys};
constexpr std::string_view kProcessKeys[] = {"keepRemoteCopy", "changeToken"};
constexpr util::RecordShape kProcessOptions{"CloudKitProcessOptions", kProcessKeys};
constexpr std::string_view kListKeys[] = {"artifacts", "nextChangeToken"};
constexpr util::RecordShape kList{"CloudKitListResponse", kListKeys};
constexpr std::string_view kWriteKeys[] = {"artifact"};
constexpr util::RecordShape kWrite{"CloudKitWriteResponse", kWriteKeys};
constexpr std::string_view kReadKeys[] = {"payload", "metadata"};
constexpr util::RecordShape kRead{"BridgeReadResponse", kReadKeys};

// Only a whole number from 0 to 4294967295; one written with a fraction or exponent is a number of
// another type. In the bridge's answers a whole number out of that range is absent: it comes from a
// record another device wrote, and one odd count must not keep a listing from being read.
template <Form F>
std::optional<std::uint32_t> change_count(util::RecordReader& r) {
  const Json* v = r.optional_value("changeCount");
  if (v == nullptr) return std::nullopt;
  // True for signed and unsigned integers alike. A count of another type is an error in both
  // forms; only the range check further down is lenient towards answers.
  if (!v->is_number_integer()) {
    r.mistyped("changeCount", "u32", *v);
    return std::nullopt;
  }
  // The value is compared in the type it is stored in, because a conversion could hide a bad one:
  // -1 read as unsigned would turn into a huge number. 0 and 4294967295 pass; -1 and 4294967296 do
  // not.
  const bool in_range = v->is_number_unsigned() ? v->get<std::uint64_t>() <= UINT32_MAX
                                                : v->get<std::int64_t>() >= 0 &&
                                                      v->get<std::int64_t>() <= INT64_C(4294967295);
  // For 4294967296 an argument fails with "invalid value: integer `4294967296`, expected u32",
  // while an answer carries on with no count, which is later written as null.
  if (!in_range) {
    if (F == Form::argument) r.fail(invalid_value(*v, "u32"));
    return std::nullopt;
  }
  return v->get<std::uint32_t>();
}

// Any text but "cloudkit" is the unknown kind. A kind may also come as a map of its name to null.
std::optional<CloudKitTargetKind> kind(util::RecordReader& r) {
  const Json* v = r.optional_value("kind");
  if (v == nullptr) return std::nullopt;
  std::string name;
  // The order of these tests matters: begin() is dereferenced only once the value is known to be
  // an object with exactly one entry. "cloudkit" and {"cloudkit": null} give the same kind,
  // {"cloudkit": 1} is mistyped, and {} is an invalid value.
  if (v->is_string()) {
    name = v->get<std::string>();
  } else if (!v->is_object()) {
    r.mistyped("kind", "variant identifier", *v);
    return std::nullopt;
  } else if (v->size() != 1) {
    r.fail(invalid_value(*v, "map with a single key"));
    return std::nullopt;
  } else if (!v->begin().value().is_null()) {
    r.mistyped("kind", "unit variant", v->begin().value());
    return std::nullopt;
  } else {
    name = v->begin().key();
  }
  // The comparison is exact and the name itself is not kept: "CloudKit" reads as unknown, and
  // json_of then writes it as "unknown".
  return name == "cloudkit" ? CloudKitTargetKind::cloudkit : CloudKitTargetKind::unknown;
}

CloudKitTargetOptions read_options(util::RecordReader& r) {
  CloudKitTargetOptions o;
  o.containerIdentifier = r.optional_text("containerIdentifier");
  o.databaseScope = r.optional_text("databaseScope");
  o.zoneName = r.optional_text("zoneName");
  o.subscriptionId = r.optional_text("subscriptionId");
  return o;
}

CloudKitTarget read_target(util::RecordReader& r) {
  CloudKitTarget t;
  t.kind = kind(r);
  t.identifier = r.text("identifier");
  t.options = r.optional_record("options", kOptions, read_options);
  return t;
}

template <Form F>
CloudKitArtifactMetadata read_metadata(util::RecordReader& r) {
  CloudKitArtifactMetadata m;
  m.artifactId = r.optional_text("artifactId");
  m.deviceId = r.optional_text("deviceId");
  m.exportedAt = r.optional_text("exportedAt");
  m.changeCount = change_count<F>(r);
  m.changeToken = r.optional_text("changeToken");
  m.checksum = r.optional_text("checksum");
  m.recordName = r.optional_text("recordName");
  m.zoneName = r.optional_text("zoneName");
  m.databaseScope = r.optional_text("databaseScope");
  m.createdAt = r.optional_text("createdAt");
  m.modifiedAt = r.optional_text("modifiedAt");
  return m;
}

template <Form F>
CloudKitArtifact read_artifact(util::RecordReader& r) {
  CloudKitArtifact a;
  a.id = r.text("id");
  // The metadata key itself is required, though every field inside it may be absent: {"id": "a",
  // "metadata": {}} is accepted, {"id": "a"} is not. The form is handed down so that change_count
  // knows which range rule applies.
  a.metadata = r.record("metadata", kMetadata, read_metadata<F>);
  return a;
}

CloudKitProcessOptions read_process_options(util::RecordReader& r) {
  CloudKitProcessOptions o;
  o.keepRemoteCopy = r.optional_boolean("keepRemoteCopy");
  o.changeToken = r.optional_text("changeToken");
  return o;
}

CloudKitListResponse read_list_response(util::RecordReader& r) {
  CloudKitListResponse out;
  // The pointer is null when there is no list to read, and both branches then pass it by; it must
  // be tested before is_array or the loop touches it.
  if (const Json* list = r.value("artifacts"); list != nullptr && !list->is_array()) {
    r.mistyped("artifacts", "a sequence", *list);
  } else if (list != nullptr) {
    for (const auto& item : *list) {
      auto artifact = r.nested(item, "artifacts", kArtifact, read_artifact<Form::answer>);
      // One unreadable artifact ends the loop and fails the whole listing, unlike an out-of-range
      // changeCount, which costs only that field.
      if (!artifact) break;
      out.artifacts.push_back(std::move(*artifact));
    }
  }
  out.nextChangeToken = r.optional_text("nextChangeToken");
  return out;
}

CloudKitWriteResponse read_write_response(util::RecordReader& r) {
  return {r.record("artifact", kArtifact, read_artifact<Form::answer>)};
}

native::BridgeReadResponse read_read_response(util::RecordReader& r) {
  native::BridgeReadResponse out;
  out.payload = r.text("payload");
  out.metadata = r.optional_record("metadata", kMetadata, read_metadata<Form::answer>);
  return out;
}

// The writers, once for both key orders: J = Json sorts the keys, J = OrderedJson keeps the order
// they are written in here, which is the declared order.
template <typename J>
J value_of(const std::optional<std::string>& v) {
  // Both branches are wrapped in J because the conditional operator needs a common type. An empty
  // text stays an empty text; only an absent one becomes null.
  return v ? J(*v) : J(nullptr);
}

template <typename J>
J json_of(const CloudKitTargetOptions& o) {
  J out = J::object();
  out["containerIdentifier"] = value_of<J>(o.containerIdentifier);
  out["databaseScope"] = value_of<J>(o.databaseScope);
  out["zoneName"] = value_of<J>(o.zoneName);
  out["subscriptionId"] = value_of<J>(o.subscriptionId);
  return out;
}

template <typename J>
J json_of(const CloudKitTarget& t) {
  J out = J::object();
  out["kind"] = !t.kind                                   ? J(nullptr)
                : *t.kind == CloudKitTargetKind::cloudkit ? J("cloudkit")
                                                          : J("unknown");
  out["identifier"] = t.identifier;
  // Absent options are written as null, but options with no field set become an object of four
  // nulls, so whoever receives the text can tell the two apart.
  out["options"] = t.options ? json_of<J>(*t.options) : J(nullptr);
  return out;
}

template <typename J>
J json_of(const CloudKitArtifactMetadata& m) {
  J out = J::object();
  out["artifactId"] = value_of<J>(m.artifactId);
  out["deviceId"] = value_of<J>(m.deviceId);
  out["exportedAt"] = value_of<J>(m.exportedAt);
  // Presence is tested, not the number, so a count of 0 is written as 0.
  out["changeCount"] = m.changeCount ? J(*m.changeCount) : J(nullptr);
  out["changeToken"] = value_of<J>(m.changeToken);
  out["checksum"] = value_of<J>(m.checksum);
  out["recordName"] = value_of<J>(m.recordName);
  out["zoneName"] = value_of<J>(m.zoneName);
  out["databaseScope"] = value_of<J>(m.databaseScope);
  out["createdAt"] = value_of<J>(m.createdAt);
  out["modifiedAt"] = value_of<J>(m.modifiedAt);
  return out;
}

template <typename J>
J json_of(const CloudKitArtifact& a) {
  J out = J::object();
  out["id"] = a.id;
  out["metadata"] = json_of<J>(a.metadata);
  return out;
}

template <typename J>
J json_of(const CloudKitProcessOptions& o) {
  J out = J::object();
  // Here too the test is for presence: an explicit false is written as false, and only an unset
  // choice becomes null.
  out["keepRemoteCopy"] = o.keepRemoteCopy ? J(*o.keepRemoteCopy) : J(nullptr);
  out["changeToken"] = value_of<J>(o.changeToken);
  return out;
}

template <typename J>
J json_of(const CloudKitListResponse& r) {
  J out = J::object();
  // Created before the loop so that an empty listing still has its key. A default
  // CloudKitListResponse, which the client returns for a null answer, is written as
  // {"artifacts":[],"nextChangeToken":null}.
  out["artifacts"] = J::array();
  for (const auto& a : r.artifacts) out["artifacts"].push_back(json_of<J>(a));
  out["nextChangeToken"] = value_of<J>(r.nextChangeToken);
  return out;
}

}  // namespace

Result<CloudKitTarget> target_from_json(const Json& value) {
  return util::read_record(value, kTarget, kArgument, read_target);
}

Result<CloudKitArtifactMetadata> metadata_from_json(const Json& value) {
  // Style and form must name the same side. With Form::answer here, an out-of-range count in a
  // command's argument would be dropped silently instead of refused.
  return util::read_record(value, kMetadata, kArgument, read_metadata<Form::argument>);
}

Result<CloudKitArtifact> artifact_from_json(const Json& value) {
  return util::read_record(value, kArtifact, kArgument, read_artifact<Form::argument>);
}

Result<CloudKitProcessOptions> process_options_from_json(const Json& value) {
  return util::read_record(value, kProcessOptions, kArgument, read_process_options);
}

Result<CloudKitListResponse> list_response_from_json(const Json& value) {
  return util::read_record(value, kList, kAnswer, read_list_response);
}

Result<CloudKitWriteResponse> write_response_from_json(const Json& value) {
  return util::read_record(value, kWrite, kAnswer, read_write_response);
}

Json to_json(const CloudKitTarget& target) {
  return json_of<Json>(target);
}

// The client's write_artifact splices the dump of this value between hand-written keys of its
// payload, so it must remain one complete JSON object.
Json to_json(const CloudKitArtifactMetadata& metadata) {
  return json_of<Json>(metadata);
}

Json to_json(const CloudKitArtifact& artifact) {
  return json_of<Json>(artifact);
}

Json to_json(const CloudKitProcessOptions& options) {
  return json_of<Json>(options);
}

std::string to_text(const CloudKitArtifactMetadata& metadata) {
  return util::dump(json_of<OrderedJson>(metadata));
}

std::string to_text(const CloudKitArtifact& artifact) {
  return util::dump(json_of<OrderedJson>(artifact));
}

std::string to_text(const CloudKitListResponse& response) {
  return util::dump(json_of<OrderedJson>(response));
}

std::string to_text(const CloudKitWriteResponse& response) {
  // This record has no json_of overload; its single key is wrapped around the artifact's
  // declared-order object here.
  OrderedJson out = OrderedJson::object();
  out["artifact"] = json_of<OrderedJson>(response.artifact);
  return util::dump(out);
}

namespace native {

Result<BridgeReadResponse> read_response_from_json(const Json& value) {
  // The client's read_artifact uses this only to check the answer's shape. It decodes the payload
  // from the text that util::parse_taking_string set apart, and takes no field from the record
  // built here.
  return util::read_record(value, kRead, kAnswer, read_read_response);
}

}  // namespace native

}  // namespace journaling_app::cloudkit
