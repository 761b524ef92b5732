#include "cloud_bridge/payloads.h"

#include "util/base64.h"

#include <cmath>
#include <limits>

namespace journaling_app::cloud_bridge {

namespace {

using util::Json;

// Reads the fields of one JSON object. The first failure is kept and every later read is skipped,
// so a reader function reads its fields in order and checks once at the end.
class ObjectReader {
 public:
  ObjectReader(const Json& value, std::string path) : path_(std::move(path)) {
    if (value.is_object())
      object_ = &value;
    else
      error_ = "invalid type for " + (path_.empty() ? std::string("the payload") : quoted(path_)) +
               ": expected an object, found " + value.type_name();
  }

  std::optional<std::string> optional_text(std::string_view key) {
    const Json* v = find(key, false);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) {
      mistyped(key, "a string", *v);
      return std::nullopt;
    }
    return v->get<std::string>();
  }

  std::string text(std::string_view key) {
    const Json* v = find(key, true);
    if (v == nullptr) return {};
    if (!v->is_string()) {
      mistyped(key, "a string", *v);
      return std::string();
    }
    return v->get<std::string>();
  }

  std::optional<bool> optional_boolean(std::string_view key) {
    const Json* v = find(key, false);
    if (v == nullptr) return std::nullopt;
    if (!v->is_boolean()) {
      mistyped(key, "a boolean", *v);
      return std::nullopt;
    }
    return v->get<bool>();
  }

  // A signed 64-bit integer; a number without a fraction is one, whatever its notation.
  std::optional<std::int64_t> optional_integer(std::string_view key) {
    const Json* v = find(key, false);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_unsigned()) {
      if (v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        out_of_range(key);
        return std::nullopt;
      }
      return static_cast<std::int64_t>(v->get<std::uint64_t>());
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
      const double d = v->get<double>();
      if (d != std::trunc(d)) {
        mistyped(key, "an integer", *v);
        return std::nullopt;
      }
      // 2^63 itself is not representable; every smaller whole double is.
      if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        out_of_range(key);
        return std::nullopt;
      }
      return static_cast<std::int64_t>(d);
    }
    mistyped(key, "an integer", *v);
    return std::nullopt;
  }

  std::vector<std::string> texts(std::string_view key) {
    std::vector<std::string> out;
    const Json* v = find(key, true);
    if (v == nullptr) return out;
    if (!v->is_array()) {
      mistyped(key, "an array", *v);
      return out;
    }
    out.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
      const Json& item = (*v)[i];
      if (!item.is_string()) {
        mistyped(std::string(key) + "[" + std::to_string(i) + "]", "a string", item);
        return {};
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }

  template <typename T>
  T object(std::string_view key, T (*read)(ObjectReader&)) {
    return nested(key, true, read).value_or(T{});
  }

  template <typename T>
  std::optional<T> optional_object(std::string_view key, T (*read)(ObjectReader&)) {
    return nested(key, false, read);
  }

  template <typename T>
  Result<T> finish(T value) {
    if (error_) return journaling_app::fail(*error_);
    return value;
  }

 private:
  static std::string quoted(std::string_view path) { return "`" + std::string(path) + "`"; }
  std::string path_of(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  std::string where(std::string_view key) const { return quoted(path_of(key)); }

  // The key's value, or null when it is absent (missing or JSON null) or the read has failed.
  const Json* find(std::string_view key, bool required) {
    if (error_) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end()) {
      if (required) error_ = "missing field " + where(key);
      return nullptr;
    }
    if (it->is_null()) {
      if (required) error_ = "invalid type for " + where(key) + ": expected a value, found null";
      return nullptr;
    }
    return &*it;
  }

  void mistyped(std::string_view key, std::string_view expected, const Json& found) {
    std::string kind = found.type_name();
    if (found.is_number_float()) kind = "a number with a fraction";
    error_ = "invalid type for " + where(key) + ": expected " + std::string(expected) + ", found " +
             kind;
  }

  void out_of_range(std::string_view key) {
    error_ = "invalid value for " + where(key) + ": out of the range of a 64-bit integer";
  }

  template <typename T>
  std::optional<T> nested(std::string_view key, bool required, T (*read)(ObjectReader&)) {
    const Json* v = find(key, required);
    if (v == nullptr) return std::nullopt;
    ObjectReader inner(*v, path_of(key));
    T value{};
    if (!inner.error_) value = read(inner);
    if (inner.error_) {
      error_ = std::move(inner.error_);
      return std::nullopt;
    }
    return value;
  }

  const Json* object_ = nullptr;
  std::string path_;
  std::optional<std::string> error_;
};

BridgeTargetOptions read_options(ObjectReader& r) {
  BridgeTargetOptions o;
  o.containerIdentifier = r.optional_text("containerIdentifier");
  o.databaseScope = r.optional_text("databaseScope");
  o.zoneName = r.optional_text("zoneName");
  o.subscriptionId = r.optional_text("subscriptionId");
  return o;
}

BridgeTarget read_target(ObjectReader& r) {
  BridgeTarget t;
  t.identifier = r.text("identifier");
  t.options = r.optional_object("options", read_options);
  return t;
}

BridgeArtifactMetadata read_metadata(ObjectReader& r) {
  BridgeArtifactMetadata m;
  m.deviceId = r.optional_text("deviceId");
  m.exportedAt = r.optional_text("exportedAt");
  m.changeCount = r.optional_integer("changeCount");
  m.changeToken = r.optional_text("changeToken");
  m.checksum = r.optional_text("checksum");
  m.createdAt = r.optional_text("createdAt");
  m.modifiedAt = r.optional_text("modifiedAt");
  m.zoneName = r.optional_text("zoneName");
  m.databaseScope = r.optional_text("databaseScope");
  return m;
}

BridgeArtifact read_artifact(ObjectReader& r) {
  BridgeArtifact a;
  a.id = r.text("id");
  a.metadata = r.object("metadata", read_metadata);
  return a;
}

BridgeArtifactProcessOptions read_process_options(ObjectReader& r) {
  BridgeArtifactProcessOptions o;
  o.keepRemoteCopy = r.optional_boolean("keepRemoteCopy");
  o.changeToken = r.optional_text("changeToken");
  return o;
}

void put(Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

Json to_json(const BridgeArtifactMetadata& m) {
  Json out = Json::object();
  put(out, "deviceId", m.deviceId);
  put(out, "exportedAt", m.exportedAt);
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
  ObjectReader r(value, "");
  EnsurePayload p;
  p.target = r.object("target", read_target);
  return r.finish(std::move(p));
}

Result<ReadPayload> read_read_payload(const Json& value) {
  ObjectReader r(value, "");
  ReadPayload p;
  p.target = r.object("target", read_target);
  p.artifactId = r.text("artifactId");
  return r.finish(std::move(p));
}

Result<WritePayload> read_write_payload(const Json& value) {
  ObjectReader r(value, "");
  WritePayload p;
  p.target = r.object("target", read_target);
  p.artifactId = r.optional_text("artifactId");
  p.payload = r.text("payload");
  p.metadata = r.object("metadata", read_metadata);
  return r.finish(std::move(p));
}

Result<DeletePayload> read_delete_payload(const Json& value) {
  ObjectReader r(value, "");
  DeletePayload p;
  p.target = r.object("target", read_target);
  p.artifactIds = r.texts("artifactIds");
  return r.finish(std::move(p));
}

Result<MarkPayload> read_mark_payload(const Json& value) {
  ObjectReader r(value, "");
  MarkPayload p;
  p.target = r.object("target", read_target);
  p.artifact = r.object("artifact", read_artifact);
  p.options = r.optional_object("options", read_process_options);
  return r.finish(std::move(p));
}

Json to_json(const BridgeArtifact& artifact) {
  return Json{{"id", artifact.id}, {"metadata", to_json(artifact.metadata)}};
}

Json to_json(const ListResponse& response) {
  Json artifacts = Json::array();
  for (const auto& a : response.artifacts) artifacts.push_back(to_json(a));
  return Json{{"artifacts", std::move(artifacts)}};
}

std::string answer_text(const ReadResponse& response) {
  std::string out = R"({"metadata":)" + util::dump(to_json(response.metadata)) + R"(,"payload":")";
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
