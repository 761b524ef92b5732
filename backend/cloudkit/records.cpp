#include "cloudkit/records.h"

#include <cstdint>

namespace journaling_app::cloudkit {

namespace {

using util::Json;
using TextFields = std::initializer_list<std::pair<const char*, std::optional<std::string>*>>;

Result<void> expect_object(const Json& value, std::string_view what) {
  if (!value.is_object())
    return fail("invalid type: " + std::string(value.type_name()) + ", expected " +
                std::string(what));
  return ok();
}

// Missing or null → absent.
const Json* field(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
  const Json* v = field(object, key);
  if (v == nullptr) return std::optional<std::string>{};
  if (!v->is_string())
    return fail("invalid type for `" + std::string(key) + "`: " + v->type_name() +
                ", expected a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<void> read_text(const Json& object, std::string_view key, std::optional<std::string>& out) {
  auto v = optional_text(object, key);
  if (!v) return std::unexpected(v.error());
  out = std::move(*v);
  return ok();
}

Result<CloudKitTargetOptions> options_from_json(const Json& value) {
  if (auto r = expect_object(value, "struct CloudKitTargetOptions"); !r)
    return std::unexpected(r.error());
  CloudKitTargetOptions out;
  for (auto [key, slot] : TextFields{{"containerIdentifier", &out.containerIdentifier},
                                     {"databaseScope", &out.databaseScope},
                                     {"zoneName", &out.zoneName},
                                     {"subscriptionId", &out.subscriptionId}}) {
    if (auto r = read_text(value, key, *slot); !r) return std::unexpected(r.error());
  }
  return out;
}

void put(nlohmann::ordered_json& out, const char* key, const std::optional<std::string>& v) {
  out[key] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

Result<CloudKitTarget> target_from_json(const Json& value) {
  if (auto r = expect_object(value, "struct CloudKitTarget"); !r) return std::unexpected(r.error());
  CloudKitTarget out;
  if (auto r = read_text(value, "kind", out.kind); !r) return std::unexpected(r.error());
  if (out.kind && *out.kind != "cloudkit" && *out.kind != "unknown")
    return fail("unknown variant `" + *out.kind + "`, expected `cloudkit` or `unknown`");
  const Json* identifier = field(value, "identifier");
  if (identifier == nullptr) return fail("missing field `identifier`");
  if (!identifier->is_string()) return fail("invalid type for `identifier`, expected a string");
  out.identifier = identifier->get<std::string>();
  if (const Json* options = field(value, "options")) {
    auto parsed = options_from_json(*options);
    if (!parsed) return std::unexpected(parsed.error());
    out.options = std::move(*parsed);
  }
  return out;
}

Result<CloudKitArtifactMetadata> metadata_from_json(const Json& value) {
  if (auto r = expect_object(value, "struct CloudKitArtifactMetadata"); !r)
    return std::unexpected(r.error());
  CloudKitArtifactMetadata out;
  for (auto [key, slot] : TextFields{{"artifactId", &out.artifactId},
                                     {"deviceId", &out.deviceId},
                                     {"exportedAt", &out.exportedAt},
                                     {"changeToken", &out.changeToken},
                                     {"checksum", &out.checksum},
                                     {"recordName", &out.recordName},
                                     {"zoneName", &out.zoneName},
                                     {"databaseScope", &out.databaseScope},
                                     {"createdAt", &out.createdAt},
                                     {"modifiedAt", &out.modifiedAt}}) {
    if (auto r = read_text(value, key, *slot); !r) return std::unexpected(r.error());
  }
  if (const Json* count = field(value, "changeCount")) {
    const bool in_range =
        count->is_number_integer() && !count->is_number_float() &&
        (count->is_number_unsigned() ? count->get<std::uint64_t>() <= UINT32_MAX
                                     : count->get<std::int64_t>() >= 0 &&
                                           count->get<std::int64_t>() <= INT64_C(4294967295));
    if (!in_range) return fail("invalid value for `changeCount`, expected u32");
    out.changeCount = count->get<std::uint32_t>();
  }
  return out;
}

Result<CloudKitArtifact> artifact_from_json(const Json& value) {
  if (auto r = expect_object(value, "struct CloudKitArtifact"); !r)
    return std::unexpected(r.error());
  CloudKitArtifact out;
  const Json* id = field(value, "id");
  if (id == nullptr) return fail("missing field `id`");
  if (!id->is_string()) return fail("invalid type for `id`, expected a string");
  out.id = id->get<std::string>();
  const Json* metadata = field(value, "metadata");
  if (metadata == nullptr) return fail("missing field `metadata`");
  auto parsed = metadata_from_json(*metadata);
  if (!parsed) return std::unexpected(parsed.error());
  out.metadata = std::move(*parsed);
  return out;
}

Result<CloudKitProcessOptions> process_options_from_json(const Json& value) {
  if (auto r = expect_object(value, "struct CloudKitProcessOptions"); !r)
    return std::unexpected(r.error());
  CloudKitProcessOptions out;
  if (const Json* keep = field(value, "keepRemoteCopy")) {
    if (!keep->is_boolean()) return fail("invalid type for `keepRemoteCopy`, expected a boolean");
    out.keepRemoteCopy = keep->get<bool>();
  }
  if (auto r = read_text(value, "changeToken", out.changeToken); !r)
    return std::unexpected(r.error());
  return out;
}

nlohmann::ordered_json to_json(const CloudKitTarget& target) {
  nlohmann::ordered_json out;
  put(out, "kind", target.kind);
  out["identifier"] = target.identifier;
  if (target.options) {
    nlohmann::ordered_json options;
    put(options, "containerIdentifier", target.options->containerIdentifier);
    put(options, "databaseScope", target.options->databaseScope);
    put(options, "zoneName", target.options->zoneName);
    put(options, "subscriptionId", target.options->subscriptionId);
    out["options"] = std::move(options);
  } else {
    out["options"] = nullptr;
  }
  return out;
}

nlohmann::ordered_json to_json(const CloudKitArtifactMetadata& m) {
  nlohmann::ordered_json out;
  put(out, "artifactId", m.artifactId);
  put(out, "deviceId", m.deviceId);
  put(out, "exportedAt", m.exportedAt);
  out["changeCount"] =
      m.changeCount ? nlohmann::ordered_json(*m.changeCount) : nlohmann::ordered_json(nullptr);
  put(out, "changeToken", m.changeToken);
  put(out, "checksum", m.checksum);
  put(out, "recordName", m.recordName);
  put(out, "zoneName", m.zoneName);
  put(out, "databaseScope", m.databaseScope);
  put(out, "createdAt", m.createdAt);
  put(out, "modifiedAt", m.modifiedAt);
  return out;
}

nlohmann::ordered_json to_json(const CloudKitArtifact& artifact) {
  nlohmann::ordered_json out;
  out["id"] = artifact.id;
  out["metadata"] = to_json(artifact.metadata);
  return out;
}

}  // namespace journaling_app::cloudkit
