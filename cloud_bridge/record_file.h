#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cloud_bridge/cloud_service.h"
#include "util/result.h"

// The cloud folder's files. A record file is one line of JSON (the record's type, name, zone,
// change tag, times and its fields, bytes fields by size only) followed by the bytes fields'
// contents in the line's key order, so a listing reads the line and never the payload. The line
// gives the body's size and checksum, which tells a half-written file from a whole one.
namespace journaling_app::cloud_bridge::record_file {

// A record file's first line, its newline included, is at most this long: a listing reads no more
// of a file, and a record whose metadata would make it longer is not saved.
inline constexpr std::uint64_t kMaxHeaderBytes = std::uint64_t{64} << 10;
// The largest record file: that line and the largest payload.
inline constexpr std::uint64_t kMaxFileBytes = kMaxHeaderBytes + kMaxRecordPayloadBytes;

// A name from input as one path component: letters, digits, "-", "_" and "." (not leading) stay,
// every other byte becomes %XX, and the empty name is "%". No result is "", ".", ".." or holds "/".
std::string encode_name(std::string_view name);
// The name a component encodes; none for a component encode_name would not have written (another
// program's file, a sync tool's conflict copy or temp file).
std::optional<std::string> decode_name(std::string_view component);

// What a record file's first line says.
struct Header {
  Record record;  // fields of text and numbers filled; bytes fields left out
  struct BytesField {
    std::string key;
    std::uint64_t size = 0;
  };
  std::vector<BytesField> bytesFields;  // in body order
  std::uint64_t headerSize = 0;         // the line with its newline
  std::uint64_t bodySize = 0;
  std::uint32_t bodyCrc32 = 0;
};

std::string encode(const Record& record);
// The same file as its first line (with its newline) and the bytes fields' contents after it, for
// a writer that takes them as they are rather than copied into one text.
struct Parts {
  std::string header;
  std::vector<std::span<const std::uint8_t>> body;
};
Parts encode_parts(const Record& record);

// Reads the first line; `text` holds at least that line. The error says what is wrong.
Result<Header> parse_header(std::string_view text);

// Fills the header's bytes fields from the body, after checking it against the header.
Result<void> fill_bytes_fields(Header& header, Bytes body);

// A subscription file.
std::string encode(const QuerySubscription& subscription);
Result<QuerySubscription> parse_subscription(std::string_view text);

}  // namespace journaling_app::cloud_bridge::record_file
