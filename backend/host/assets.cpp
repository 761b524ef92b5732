/*
 * Turns a request path into a response from the assets built into the program. serve_asset drives
 * the work: resolve_asset tries a few keys in the hash table and falls back to the start page,
 * decompress unpacks the Brotli data, and the found key decides the content type. HTML pages also
 * get a security policy extended with the hashes of their scripts. The table is only read, and
 * nothing unpacked is kept between requests.
 */
#include "host/assets.h"

#include <brotli/decode.h>

#include <string>

namespace journaling_app::host {

namespace {

// Returns -1 for a character that is not a hex digit, which percent_decode uses to leave the
// escape alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lenient decoding: an escape that is not two hex digits stays as it is, so the path simply
// matches nothing and falls back to the page.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie within the string, so a trailing "%4" is copied unchanged. "%41" gives
    // 4 * 16 + 1 = 65, the letter A. Output is not scanned again: "%2541" becomes "%41" and stays
    // so.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// 32-bit FNV-1a with the seed mixed into the start value; the multiplication wraps by design. The
// table's slots must have been laid out with this same function and seed, or lookups miss.
std::uint32_t asset_key_hash(std::uint32_t seed, std::string_view key) {
  std::uint32_t h = 2166136261u ^ seed;
  for (const char c : key) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

const Asset* AssetTable::find(std::string_view key) const {
  // Also keeps the modulo below from dividing by zero.
  if (slots.empty()) return nullptr;
  // A single slot is examined, with no probing, so the table needs a seed that gives each key a
  // slot of its own. A negative index marks an empty slot.
  const std::int32_t index = slots[asset_key_hash(seed, key) % slots.size()];
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  const Asset& asset = entries[static_cast<std::size_t>(index)];
  // An unknown key can land on an occupied slot, so the key itself has to be compared.
  return asset.key == key ? &asset : nullptr;
}

Result<std::vector<std::uint8_t>> decompress(const Asset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return fail("cannot create a brotli decoder");
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64 * 1024];
  std::size_t available_in = asset.compressed.size();
  const std::uint8_t* next_in = asset.compressed.data();
  BrotliDecoderResult result;
  do {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // Appends just the part of the buffer filled in this pass. Output larger than 64 KiB takes
    // several passes; 150 KiB needs at least three.
    out.insert(out.end(), buffer, next_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // Data that stops early ends the loop asking for more input and counts as corrupt, as do bytes
  // left over after the end of the stream.
  const bool done = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  BrotliDecoderDestroyInstance(state);
  if (!done) return fail("embedded asset " + std::string(asset.key) + " is corrupt");
  return out;
}

std::string_view request_path_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return uri;
  const auto path_start = uri.find_first_of("/?#", scheme_end + 3);
  if (path_start == std::string_view::npos) return {};
  return uri.substr(path_start);
}

const Asset* resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos)
    path = path.substr(0, cut);
  if (path.ends_with("/")) path.remove_suffix(1);
  // Decoding comes after the query is cut off, so an encoded "%3F" stays part of the path instead
  // of starting a query.
  std::string decoded = percent_decode(path);
  if (decoded.empty())
    decoded = "index.html";
  else if (decoded.front() == '/')
    decoded.erase(0, 1);

  // For "/about/" the keys tried are "/about", "/about.html" and "/about/index.html", in that
  // order, so an exact match wins.
  const std::string key = "/" + decoded;
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"})
    if (const Asset* asset = table.find(candidate)) return asset;
  // Unknown paths get the start page; the result is null only when the table lacks that as well.
  return table.find("/index.html");
}

std::string_view content_type(std::string_view key) {
  if (key.ends_with(".html")) return "text/html";
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  if (key.ends_with(".png")) return "image/png";
  if (key.ends_with(".svg")) return "image/svg+xml";
  if (key.ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

std::string page_security_policy(std::string_view configured_policy, const AssetTable& table,
                                 const Asset& page) {
  // Starts with a space because it is appended straight after a directive's text or name.
  std::string sources = " 'self'";
  auto add = [&](std::string_view hash) {
    sources += ' ';
    sources += hash;
  };
  if (!table.global_script_hash.empty()) add(table.global_script_hash);
  for (std::string_view hash : page.page_script_hashes) add(hash);

  std::string out;
  bool had_script_src = false;
  std::string_view rest = configured_policy;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    std::string_view directive = trim(rest.substr(0, semi));
    // The last directive has no semicolon; npos + 1 would wrap to 0 and repeat the same text
    // forever, so the rest is emptied instead.
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    if (directive.empty()) continue;
    if (!out.empty()) out += "; ";
    out += directive;
    const auto name = directive.substr(0, directive.find(' '));
    // "img-src data:; script-src blob:" with one hash H becomes "img-src data:; script-src blob:
    // 'self' H". The other directives pass through unchanged.
    if (name == "script-src") {
      out += sources;
      had_script_src = true;
    }
  }
  // Without a script-src of its own the policy would have no place for the hashes, so one is added
  // at the end; an empty policy becomes just this directive.
  if (!had_script_src) {
    if (!out.empty()) out += "; ";
    out += "script-src" + sources;
  }
  return out;
}

Result<AssetResponse> serve_asset(const AssetTable& table, std::string_view configured_policy,
                                  std::string_view request_path) {
  const Asset* asset = resolve_asset(table, request_path);
  if (asset == nullptr) return fail("asset not found: " + std::string(request_path));
  auto body = decompress(*asset);
  if (!body) return std::unexpected(body.error());
  AssetResponse response;
  response.key = asset->key;
  // Uses the key that was found and not the requested path, since "/about" may have led to
  // "/about.html" or to the start page.
  response.content_type = content_type(asset->key);
  if (asset->key.ends_with(".html"))
    response.security_policy = page_security_policy(configured_policy, table, *asset);
  response.body = std::move(*body);
  return response;
}

}  // namespace journaling_app::host
