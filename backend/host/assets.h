#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::host {

// One embedded file of the front end, stored brotli-compressed.
struct Asset {
  std::string_view key;  // the absolute path the page asks for: "/index.html"
  std::span<const std::uint8_t> compressed;
  std::span<const std::string_view>
      page_script_hashes;  // inline scripts of a page, hash-source form
};

// The embedded front end: its entries, a perfect-hash index over their keys fixed at build time,
// and the hash of the script module that every page may run.
struct AssetTable {
  std::span<const Asset> entries;
  std::span<const std::int32_t> slots;  // hash slot -> entry index, -1 for an empty slot
  std::uint32_t seed = 0;
  std::string_view global_script_hash;

  const Asset* find(std::string_view key) const;
};

// The index's hash (FNV-1a over the key, started from the seed).
std::uint32_t asset_key_hash(std::uint32_t seed, std::string_view key);

// A fresh decompressed copy of the entry; nothing is cached.
Result<std::vector<std::uint8_t>> decompress(const Asset& asset);

// The path part of an address on the app's scheme ("tavrin://localhost/a?b" -> "/a?b").
std::string_view request_path_of(std::string_view uri);

// The entry that answers a request of the web view, following the page's fallbacks: the path
// without query and fragment, one trailing "/" dropped, percent-decoded; then the key itself, the
// key + ".html", the key + "/index.html", and finally the page "/index.html". Null only when the
// table has no page either.
const Asset* resolve_asset(const AssetTable& table, std::string_view request_path);

// The content type served for a key, by its extension.
std::string_view content_type(std::string_view key);

// The policy header of an HTML answer: the configured policy with "script-src" given 'self', the
// global script hash and the page's own hashes (appended when the policy already has the
// directive).
std::string page_security_policy(std::string_view configured_policy, const AssetTable& table,
                                 const Asset& page);

struct AssetResponse {
  std::string key;
  std::string content_type;
  std::string security_policy;  // empty for anything but a page
  std::vector<std::uint8_t> body;
};

// Everything the custom scheme answers for one request path; an error when nothing matches or the
// entry cannot be decompressed.
Result<AssetResponse> serve_asset(const AssetTable& table, std::string_view configured_policy,
                                  std::string_view request_path);

}  // namespace journaling_app::host
