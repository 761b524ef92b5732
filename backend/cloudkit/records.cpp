#include "cloudkit/records.h"

#include <array>

namespace journaling_app::cloudkit {

namespace {

using util::Json;
using OrderedJson = nlohmann::ordered_json;

// Command arguments may give a record as an array of its field values; the bridge's answers may
// not.
enum class Form { argument, answer };

// The reader's words for a value it did not expect.
std::string found(const Json& v) {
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

std::unexpected<Error> invalid_type(const Json& v, std::string_view expected) {
  return fail("invalid type: " + found(v) + ", expected " + std::string(expected));
}

std::unexpected<Error> invalid_value(const Json& v, std::string_view expected) {
  return fail("invalid value: " + found(v) + ", expected " + std::string(expected));
}

// One field of a record: its key, whether it must be given, and how a given value is read into
// the record. Tables of them list a record's fields in declared order.
template <typename R>
struct Field {
  std::string_view key;
  bool required;
  Result<void> (*read)(const Json& value, R& record, Form form);
};

template <typename R, std::size_t N>
Result<R> read_record(const Json& value, std::string_view type,
                      const std::array<Field<R>, N>& fields, Form form) {
  const std::string expected = "struct " + std::string(type);
  R record{};
  // A null optional field is absent; a null required one fails its reader's type check.
  auto read_field = [&](const Field<R>& field, const Json& v) -> Result<void> {
    if (v.is_null() && !field.required) return ok();
    return field.read(v, record, form);
  };
  if (value.is_object()) {
    for (const auto& field : fields) {
      auto it = value.find(field.key);
      if (it == value.end()) {
        if (field.required) return fail("missing field `" + std::string(field.key) + "`");
        continue;
      }
      if (auto r = read_field(field, *it); !r) return std::unexpected(r.error());
    }
    return record;
  }
  if (value.is_array() && form == Form::argument) {
    auto wrong_length = [&] {
      return fail("invalid length " + std::to_string(value.size()) + ", expected " + expected +
                  " with " + std::to_string(N) + " elements");
    };
    if (value.size() > N) return wrong_length();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= value.size()) {
        if (fields[i].required) return wrong_length();
        continue;
      }
      if (auto r = read_field(fields[i], value[i]); !r) return std::unexpected(r.error());
    }
    return record;
  }
  return invalid_type(value, expected);
}

template <typename>
struct MemberOf;
template <typename R, typename M>
struct MemberOf<M R::*> {
  using Record = R;
};
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Record;

template <auto Member>
Result<void> text(const Json& v, RecordOf<Member>& record, Form) {
  if (!v.is_string()) return invalid_type(v, "a string");
  record.*Member = v.get<std::string>();
  return ok();
}

template <auto Member>
Result<void> boolean(const Json& v, RecordOf<Member>& record, Form) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  record.*Member = v.get<bool>();
  return ok();
}

template <auto Member, auto Reader>
Result<void> nested(const Json& v, RecordOf<Member>& record, Form form) {
  auto read = Reader(v, form);
  if (!read) return std::unexpected(read.error());
  record.*Member = std::move(*read);
  return ok();
}

// Only a whole number from 0 to 4294967295; one written with a fraction or exponent is a number of
// another type. In the bridge's answers a whole number out of that range is absent: it comes from a
// record another device wrote, and one odd count must not keep a listing from being read.
Result<void> change_count(const Json& v, CloudKitArtifactMetadata& m, Form form) {
  if (!v.is_number_integer()) return invalid_type(v, "u32");
  const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= UINT32_MAX
                                               : v.get<std::int64_t>() >= 0 &&
                                                     v.get<std::int64_t>() <= INT64_C(4294967295);
  if (!in_range) {
    if (form == Form::answer) return ok();
    return invalid_value(v, "u32");
  }
  m.changeCount = v.get<std::uint32_t>();
  return ok();
}

// Any text but "cloudkit" is the unknown kind. A kind may also come as a map of its name to null.
Result<void> kind(const Json& v, CloudKitTarget& target, Form) {
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object()) {
    if (v.size() != 1) return invalid_value(v, "map with a single key");
    if (!v.begin().value().is_null()) return invalid_type(v.begin().value(), "unit variant");
    name = v.begin().key();
  } else {
    return invalid_type(v, "variant identifier");
  }
  target.kind = name == "cloudkit" ? CloudKitTargetKind::cloudkit : CloudKitTargetKind::unknown;
  return ok();
}

Result<CloudKitTargetOptions> read_options(const Json& v, Form form) {
  using O = CloudKitTargetOptions;
  static constexpr std::array<Field<O>, 4> kFields = {{
      {"containerIdentifier", false, text<&O::containerIdentifier>},
      {"databaseScope", false, text<&O::databaseScope>},
      {"zoneName", false, text<&O::zoneName>},
      {"subscriptionId", false, text<&O::subscriptionId>},
  }};
  return read_record(v, "CloudKitTargetOptions", kFields, form);
}

Result<CloudKitTarget> read_target(const Json& v, Form form) {
  using T = CloudKitTarget;
  static constexpr std::array<Field<T>, 3> kFields = {{
      {"kind", false, kind},
      {"identifier", true, text<&T::identifier>},
      {"options", false, nested<&T::options, read_options>},
  }};
  return read_record(v, "CloudKitTarget", kFields, form);
}

Result<CloudKitArtifactMetadata> read_metadata(const Json& v, Form form) {
  using M = CloudKitArtifactMetadata;
  static constexpr std::array<Field<M>, 11> kFields = {{
      {"artifactId", false, text<&M::artifactId>},
      {"deviceId", false, text<&M::deviceId>},
      {"exportedAt", false, text<&M::exportedAt>},
      {"changeCount", false, change_count},
      {"changeToken", false, text<&M::changeToken>},
      {"checksum", false, text<&M::checksum>},
      {"recordName", false, text<&M::recordName>},
      {"zoneName", false, text<&M::zoneName>},
      {"databaseScope", false, text<&M::databaseScope>},
      {"createdAt", false, text<&M::createdAt>},
      {"modifiedAt", false, text<&M::modifiedAt>},
  }};
  return read_record(v, "CloudKitArtifactMetadata", kFields, form);
}

Result<CloudKitArtifact> read_artifact(const Json& v, Form form) {
  using A = CloudKitArtifact;
  static constexpr std::array<Field<A>, 2> kFields = {{
      {"id", true, text<&A::id>},
      {"metadata", true, nested<&A::metadata, read_metadata>},
  }};
  return read_record(v, "CloudKitArtifact", kFields, form);
}

Result<CloudKitProcessOptions> read_process_options(const Json& v, Form form) {
  using P = CloudKitProcessOptions;
  static constexpr std::array<Field<P>, 2> kFields = {{
      {"keepRemoteCopy", false, boolean<&P::keepRemoteCopy>},
      {"changeToken", false, text<&P::changeToken>},
  }};
  return read_record(v, "CloudKitProcessOptions", kFields, form);
}

Result<void> artifacts(const Json& v, CloudKitListResponse& response, Form form) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  for (const auto& item : v) {
    auto artifact = read_artifact(item, form);
    if (!artifact) return std::unexpected(artifact.error());
    response.artifacts.push_back(std::move(*artifact));
  }
  return ok();
}

// The writers, once for both key orders: J = Json sorts the keys, J = OrderedJson keeps the order
// they are written in here, which is the declared order.
template <typename J>
J value_of(const std::optional<std::string>& v) {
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
  out["options"] = t.options ? json_of<J>(*t.options) : J(nullptr);
  return out;
}

template <typename J>
J json_of(const CloudKitArtifactMetadata& m) {
  J out = J::object();
  out["artifactId"] = value_of<J>(m.artifactId);
  out["deviceId"] = value_of<J>(m.deviceId);
  out["exportedAt"] = value_of<J>(m.exportedAt);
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
  out["keepRemoteCopy"] = o.keepRemoteCopy ? J(*o.keepRemoteCopy) : J(nullptr);
  out["changeToken"] = value_of<J>(o.changeToken);
  return out;
}

template <typename J>
J json_of(const CloudKitListResponse& r) {
  J out = J::object();
  out["artifacts"] = J::array();
  for (const auto& a : r.artifacts) out["artifacts"].push_back(json_of<J>(a));
  out["nextChangeToken"] = value_of<J>(r.nextChangeToken);
  return out;
}

}  // namespace

Result<CloudKitTarget> target_from_json(const Json& value) {
  return read_target(value, Form::argument);
}

Result<CloudKitArtifactMetadata> metadata_from_json(const Json& value) {
  return read_metadata(value, Form::argument);
}

Result<CloudKitArtifact> artifact_from_json(const Json& value) {
  return read_artifact(value, Form::argument);
}

Result<CloudKitProcessOptions> process_options_from_json(const Json& value) {
  return read_process_options(value, Form::argument);
}

Result<CloudKitListResponse> list_response_from_json(const Json& value) {
  using L = CloudKitListResponse;
  static constexpr std::array<Field<L>, 2> kFields = {{
      {"artifacts", true, artifacts},
      {"nextChangeToken", false, text<&L::nextChangeToken>},
  }};
  return read_record(value, "CloudKitListResponse", kFields, Form::answer);
}

Result<CloudKitWriteResponse> write_response_from_json(const Json& value) {
  using W = CloudKitWriteResponse;
  static constexpr std::array<Field<W>, 1> kFields = {{
      {"artifact", true, nested<&W::artifact, read_artifact>},
  }};
  return read_record(value, "CloudKitWriteResponse", kFields, Form::answer);
}

Json to_json(const CloudKitTarget& target) {
  return json_of<Json>(target);
}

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
  OrderedJson out = OrderedJson::object();
  out["artifact"] = json_of<OrderedJson>(response.artifact);
  return util::dump(out);
}

namespace native {

Result<BridgeReadResponse> read_response_from_json(const Json& value) {
  using R = BridgeReadResponse;
  static constexpr std::array<Field<R>, 2> kFields = {{
      {"payload", true, text<&R::payload>},
      {"metadata", false, nested<&R::metadata, read_metadata>},
  }};
  return read_record(value, "BridgeReadResponse", kFields, Form::answer);
}

}  // namespace native

}  // namespace journaling_app::cloudkit
