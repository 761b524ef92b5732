/*
 * Converts records and subscriptions to file text and back, and record names to path components
 * and back. Writing a record starts in encode_parts, which builds the JSON line and collects views
 * of the bytes fields; encode joins them into one string. Reading takes two steps: parse_header
 * gives a Header without the bytes contents, then fill_bytes_fields takes that same Header and the
 * body found after headerSize bytes. Since the body carries no keys, both sides depend on the
 * bytes fields following one key order.
 */
#include "cloud_bridge/record_file.h"

#include <zlib.h>

#include <cmath>

#include "util/json.h"

namespace journaling_app::cloud_bridge::record_file {

namespace {

using util::Json;

// Both format texts are compared whole when a file is read, so changing one makes every file
// already written with it unreadable.
constexpr std::string_view kRecordFormat = "tavrin-cloud-record 1";
constexpr std::string_view kSubscriptionFormat = "tavrin-cloud-subscription 1";
constexpr char kHex[] = "0123456789ABCDEF";

// Explicit ASCII ranges keep the result independent of the locale, so each byte of a multi-byte
// UTF-8 letter is escaped. Escaping a leading dot turns ".." into "%2E.", which no longer means
// the parent folder.
bool kept_as_is(unsigned char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || (c == '.' && !first);
}

// Accepts upper case only, matching kHex: a component with "%2f" is refused where "%2F" is read.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

// The member of the wanted kind, or null: a file's contents are never trusted to be well formed.
const Json* member(const Json& object, const char* key, bool (Json::*is_kind)() const noexcept) {
  auto it = object.find(key);
  if (it == object.end() || !((*it).*is_kind)()) return nullptr;
  return &*it;
}

std::optional<Instant> instant_of(const Json& object, const char* key) {
  const Json* v = member(object, key, &Json::is_number_integer);
  if (v == nullptr) return std::nullopt;
  return Instant(std::chrono::nanoseconds(v->get<std::int64_t>()));
}

// Writes the clock's own tick count, while instant_of reads the number as nanoseconds, so the two
// agree only as long as Instant ticks in nanoseconds.
Json instant_json(const std::optional<Instant>& instant) {
  return instant ? Json(instant->time_since_epoch().count()) : Json(nullptr);
}

}  // namespace

std::string encode_name(std::string_view name) {
  // A lone "%" cannot come from any other name, because a real percent sign is written as "%25".
  if (name.empty()) return "%";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (kept_as_is(c, i == 0)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Decodes, then encodes the result again and compares. This refuses "%61", since "a" needs no
// escape, as well as "a b", ".tmp" and the empty component. So each name has exactly one file
// name, and two files cannot claim the same record.
std::optional<std::string> decode_name(std::string_view component) {
  // Has to come before the loop, which would take the single "%" for an escape cut short.
  if (component == "%") return std::string();
  std::string out;
  out.reserve(component.size());
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (component[i] != '%') {
      out += component[i];
      continue;
    }
    // An escape needs two more characters: "%4" has i + 2 = 2 and size 2 and is refused, while
    // "%41" with size 3 passes.
    if (i + 2 >= component.size()) return std::nullopt;
    const int high = hex_value(component[i + 1]);
    const int low = hex_value(component[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Only the one spelling encode_name gives counts; anything else is not ours.
  if (encode_name(out) != component) return std::nullopt;
  return out;
}

// The body parts are views into the record's own bytes, not copies, so the record must outlive the
// returned Parts and stay unchanged while they are in use. JSON keeps its keys sorted, so
// record.fields has to iterate in that same order for the body to match the line.
Parts encode_parts(const Record& record) {
  Json fields = Json::object();
  std::vector<std::span<const std::uint8_t>> body_parts;
  std::uint64_t body_size = 0;
  for (const auto& [key, value] : record.fields) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      // Each value is wrapped in an object whose single key names its kind, so parse_header can
      // restore the same type: {"int":3} and {"double":3.0} stay distinct.
      fields[key] = {{"text", *text}};
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      fields[key] = {{"int", *integer}};
    } else if (const auto* number = std::get_if<double>(&value)) {
      fields[key] = {{"double", *number}};
    } else {
      const auto& bytes = std::get<Bytes>(value);
      // Only the size goes into the line. Bytes fields of 3 and 5 bytes are written as {"bytes":3}
      // and {"bytes":5}, with a bodySize of 8.
      fields[key] = {{"bytes", bytes.size()}};
      body_parts.emplace_back(bytes);
      body_size += bytes.size();
    }
  }
  uLong crc = crc32_z(0, nullptr, 0);
  for (const auto part : body_parts) crc = crc32_z(crc, part.data(), part.size());

  // Of the zone only its name is stored. A missing tag or time is written as null, not left out.
  const Json header = {
      {"format", kRecordFormat},
      {"recordType", record.recordType},
      {"recordName", record.recordID.recordName},
      {"zoneName", record.recordID.zoneID.zoneName},
      {"changeTag", record.recordChangeTag ? Json(*record.recordChangeTag) : Json(nullptr)},
      {"created", instant_json(record.creationDate)},
      {"modified", instant_json(record.modificationDate)},
      {"fields", std::move(fields)},
      {"bodySize", body_size},
      {"bodyCrc32", crc},
  };
  // JSON escapes newlines inside strings, so the first raw newline ends the line, whatever bytes
  // the body holds.
  return Parts{util::dump(header) + '\n', std::move(body_parts)};
}

std::string encode(const Record& record) {
  Parts parts = encode_parts(record);
  std::string out = std::move(parts.header);
  for (const auto part : parts.body) out.append(part.begin(), part.end());
  return out;
}

Result<Header> parse_header(std::string_view text) {
  const auto newline = text.find('\n');
  // Without a newline the line was cut short, so this is reported before any parsing.
  if (newline == std::string_view::npos) return fail("incomplete record file");
  auto parsed = util::parse(text.substr(0, newline));
  if (!parsed) return fail("unreadable record file: " + parsed.error().message);
  const Json& json = *parsed;
  const Json* format = json.is_object() ? member(json, "format", &Json::is_string) : nullptr;
  if (format == nullptr || *format != kRecordFormat) return fail("not a record file");

  const Json* type = member(json, "recordType", &Json::is_string);
  const Json* name = member(json, "recordName", &Json::is_string);
  const Json* zone = member(json, "zoneName", &Json::is_string);
  const Json* fields = member(json, "fields", &Json::is_object);
  const Json* body_size = member(json, "bodySize", &Json::is_number_unsigned);
  const Json* crc = member(json, "bodyCrc32", &Json::is_number_unsigned);
  // The change tag and the two times are not required here, since encode_parts may write them as
  // null.
  if (!type || !name || !zone || !fields || !body_size || !crc)
    return fail("record file without its type, name, zone or fields");

  Header header;
  header.headerSize = newline + 1;
  header.bodySize = body_size->get<std::uint64_t>();
  header.bodyCrc32 = crc->get<std::uint32_t>();
  Record& record = header.record;
  record.recordType = type->get<std::string>();
  record.recordID = RecordID{name->get<std::string>(), ZoneID{zone->get<std::string>(), ""}};
  if (const Json* tag = member(json, "changeTag", &Json::is_string))
    record.recordChangeTag = tag->get<std::string>();
  record.creationDate = instant_of(json, "created");
  record.modificationDate = instant_of(json, "modified");

  std::uint64_t bytes_total = 0;
  for (const auto& [key, value] : fields->items()) {
    // The kind is taken from the first entry, so the value must be an object with exactly one; an
    // empty object has no entry to read.
    if (!value.is_object() || value.size() != 1) return fail("record file with a malformed field");
    const std::string& kind = value.begin().key();
    const Json& v = value.begin().value();
    if (kind == "text" && v.is_string()) {
      record.fields[key] = v.get<std::string>();
    } else if (kind == "int" && v.is_number_integer()) {
      record.fields[key] = v.get<std::int64_t>();
    } else if (kind == "double" && v.is_number()) {
      record.fields[key] = v.get<double>();
    } else if (kind == "bytes" && v.is_number_unsigned()) {
      // A bytes field is kept out of record.fields until fill_bytes_fields runs, so a caller that
      // reads only the line finds it here. items() goes through the keys in sorted order, which
      // makes this list the body's order.
      header.bytesFields.push_back({key, v.get<std::uint64_t>()});
      bytes_total += v.get<std::uint64_t>();
    } else {
      return fail("record file with a malformed field");
    }
  }
  if (bytes_total != header.bodySize) return fail("record file whose sizes disagree");
  return header;
}

Result<void> fill_bytes_fields(Header& header, Bytes body) {
  // The size is compared first, so a body of the wrong length is refused without computing its
  // checksum.
  if (body.size() != header.bodySize || crc_of(body) != header.bodyCrc32)
    return fail("record file whose contents do not match its checksum");
  // The usual record, one bytes field: it takes the body as it is.
  if (header.bytesFields.size() == 1) {
    // With a single bytes field parse_header has already required its size to equal bodySize, so
    // the whole body is its value and can be moved without a copy.
    header.record.fields[header.bytesFields.front().key] = std::move(body);
    return ok();
  }
  const std::span<const std::uint8_t> whole = body;
  std::size_t at = 0;
  for (const auto& field : header.bytesFields) {
    // Fields are cut one after another: sizes 3 and 5 take bytes 0 to 2 and then 3 to 7. With no
    // bytes fields the loop does nothing.
    const auto part = whole.subspan(at, field.size);
    header.record.fields[field.key] = Bytes(part.begin(), part.end());
    at += field.size;
  }
  return ok();
}

// A subscription is a single JSON object with no body or checksum; a file cut short lacks its
// closing brace and fails to parse.
std::string encode(const QuerySubscription& s) {
  return util::dump(Json{
      {"format", kSubscriptionFormat},
      {"subscriptionID", s.subscriptionID},
      {"recordType", s.recordType},
      {"predicateValue", s.predicateValue},
      {"firesOn", s.firesOn},
      {"shouldSendContentAvailable", s.shouldSendContentAvailable},
      {"zoneName", s.zoneID ? Json(s.zoneID->zoneName) : Json(nullptr)},
  });
}

Result<QuerySubscription> parse_subscription(std::string_view text) {
  auto parsed = util::parse(text);
  if (!parsed) return fail("unreadable subscription file: " + parsed.error().message);
  const Json& json = *parsed;
  // Anything that is not an object gives a null format, which makes the lookups below null too, so
  // one test refuses every case. That test checks the pointer before it compares the text.
  const Json* format = json.is_object() ? member(json, "format", &Json::is_string) : nullptr;
  const Json* id = format ? member(json, "subscriptionID", &Json::is_string) : nullptr;
  const Json* type = format ? member(json, "recordType", &Json::is_string) : nullptr;
  const Json* predicate = format ? member(json, "predicateValue", &Json::is_boolean) : nullptr;
  const Json* fires = format ? member(json, "firesOn", &Json::is_number_unsigned) : nullptr;
  const Json* push =
      format ? member(json, "shouldSendContentAvailable", &Json::is_boolean) : nullptr;
  if (!format || *format != kSubscriptionFormat || !id || !type || !predicate || !fires || !push)
    return fail("not a subscription file");
  QuerySubscription s;
  s.subscriptionID = id->get<std::string>();
  s.recordType = type->get<std::string>();
  s.predicateValue = predicate->get<bool>();
  s.firesOn = fires->get<unsigned>();
  s.shouldSendContentAvailable = push->get<bool>();
  // A null or missing zoneName leaves zoneID unset. The file holds only the zone's name, so the
  // other part is filled in with kCurrentUserDefaultName.
  if (const Json* zone = member(json, "zoneName", &Json::is_string))
    s.zoneID = ZoneID{zone->get<std::string>(), std::string(kCurrentUserDefaultName)};
  return s;
}

}  // namespace journaling_app::cloud_bridge::record_file
