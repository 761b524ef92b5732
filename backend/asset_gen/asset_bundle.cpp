#include "asset_gen/asset_bundle.h"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <set>
#include <type_traits>

#include "host/assets.h"
#include "util/base64.h"
#include "util/file.h"

namespace journaling_app::asset_gen {

namespace fs = std::filesystem;

namespace {

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<std::vector<std::uint8_t>> read_whole(const fs::path& path) {
  auto bytes = util::read_file(path.string());
  if (!bytes) return fail("cannot read " + path.string() + ": " + bytes.error().message);
  return bytes;
}

// A C++ string literal; every byte outside printable ASCII as a three-digit octal escape, which
// can't run into the next character.
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string byte_array(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::string out = "alignas(16) const std::uint8_t " + std::string(name) + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) out += "\n";
    out += std::to_string(bytes[i]);
    out += ',';
  }
  if (bytes.empty()) out += "0";  // an array may not be empty; the span below gives the length
  return out + "\n};\n";
}

Result<const util::Json*> member(const util::Json& object, std::string_view path) {
  const util::Json* at = &object;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto dot = rest.find('.');
    const std::string key(rest.substr(0, dot));
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    if (!at->is_object() || !at->contains(key))
      return fail("configuration lacks " + std::string(path));
    at = &(*at)[key];
  }
  return at;
}

// A setting of the given JSON type: T is std::string, long or bool.
template <typename T>
Result<T> typed_member(const util::Json& doc, std::string_view path) {
  auto value = member(doc, path);
  if (!value) return std::unexpected(value.error());
  const util::Json& v = **value;
  const bool fits = std::is_same_v<T, std::string> ? v.is_string()
                    : std::is_same_v<T, bool>      ? v.is_boolean()
                                                   : v.is_number_integer();
  if (!fits) return fail("configuration: " + std::string(path) + " has the wrong type");
  return v.get<T>();
}

}  // namespace

Result<std::vector<DistFile>> read_dist(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec))
    return fail(dist.string() +
                " is missing: build the front end first (npm --prefix frontend "
                "run build)");
  std::vector<DistFile> files;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory()) continue;
    auto bytes = read_whole(it->path());
    if (!bytes) return std::unexpected(bytes.error());
    files.push_back({std::string("/").append(it->path().lexically_relative(dist).generic_string()),
                     std::move(*bytes)});
  }
  if (ec) return fail("cannot list " + dist.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const DistFile& a, const DistFile& b) { return a.key < b.key; });
  return files;
}

Result<CheckedDist> check_dist(std::vector<DistFile> files) {
  CheckedDist out;
  int pages = 0, styles = 0;
  std::vector<DistFile> scripts;
  std::string unexpected;
  for (auto& file : files) {
    const bool in_assets =
        file.key.starts_with("/assets/") && file.key.find('/', 8) == std::string::npos;
    if (file.key == "/index.html") {
      out.page = std::move(file);
      ++pages;
    } else if (in_assets && file.key.ends_with(".js")) {
      scripts.push_back(std::move(file));
    } else if (in_assets && file.key.ends_with(".css")) {
      out.style = std::move(file);
      ++styles;
    } else {
      unexpected += " " + file.key;
    }
  }
  if (!unexpected.empty())
    return fail("the front-end build holds files that would never be served:" + unexpected);
  if (pages != 1 || scripts.empty() || styles != 1)
    return fail(
        "the front-end build must hold index.html, its script under assets/ and one style "
        "sheet under assets/");
  // The page's own script is the one it loads; every other one is a chunk imported from there.
  const std::string_view html = as_text(out.page.bytes);
  const auto loaded = [&](const DistFile& script) {
    return html.find("src=\"" + script.key + "\"") != std::string_view::npos;
  };
  const auto entries = std::count_if(scripts.begin(), scripts.end(), loaded);
  if (entries != 1) {
    if (scripts.size() == 1) return fail("index.html does not load " + scripts.front().key);
    return fail("index.html must load exactly one of the scripts under assets/");
  }
  for (auto& script : scripts) {
    if (loaded(script))
      out.script = std::move(script);
    else
      out.chunks.push_back(std::move(script));
  }
  if (html.find("href=\"" + out.style.key + "\"") == std::string_view::npos)
    return fail("index.html does not load " + out.style.key);
  if (as_text(out.style.bytes).find("data:image/") != std::string_view::npos)
    return fail(out.style.key + " inlines a data: image, which the page's policy refuses");
  return out;
}

std::vector<std::string> script_element_texts(std::string_view html) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while ((at = html.find("<script", at)) != std::string_view::npos) {
    const auto open_end = html.find('>', at);
    if (open_end == std::string_view::npos) break;
    const auto close = html.find("</script>", open_end + 1);
    if (close == std::string_view::npos) break;
    texts.emplace_back(html.substr(open_end + 1, close - open_end - 1));
    at = close + 9;
  }
  return texts;
}

std::string script_hash(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return "'sha256-" + util::base64_encode({digest, length}) + "'";
}

Result<PerfectHash> perfect_hash(const std::vector<std::string>& keys) {
  const std::size_t n = keys.size();
  if (n == 0) return PerfectHash{};
  if (std::set<std::string>(keys.begin(), keys.end()).size() != n) return fail("duplicate keys");
  // The fewest slots for which some seed gives every key a slot of its own.
  for (std::size_t size = n; size <= 64 * n * n; ++size) {
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
      std::vector<std::int32_t> slots(size, -1);
      bool clash = false;
      for (std::size_t i = 0; i < n && !clash; ++i) {
        auto& slot = slots[host::asset_key_hash(seed, keys[i]) % size];
        clash = slot >= 0;
        slot = static_cast<std::int32_t>(i);
      }
      if (!clash) return PerfectHash{seed, std::move(slots)};
    }
  }
  return fail("no perfect hash seed found");
}

Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 1024);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), bytes.data(), &size, out.data()))
    return fail("brotli compression failed");
  out.resize(size);
  return out;
}

Result<Configuration> read_configuration(const fs::path& config_file) {
  auto bytes = read_whole(config_file);
  if (!bytes) return std::unexpected(bytes.error());
  auto document = util::parse(as_text(*bytes));
  if (!document) return fail(config_file.string() + ": " + document.error().message);
  Configuration config{std::move(*document), {}, {}};
  const fs::path base = config_file.parent_path();

  auto dist = typed_member<std::string>(config.document, "build.frontendDist");
  if (!dist) return std::unexpected(dist.error());
  config.frontend_dist = (base / *dist).lexically_normal();

  auto icons = member(config.document, "bundle.icon");
  if (!icons) return std::unexpected(icons.error());
  if (!(*icons)->is_array() || (*icons)->empty() || !(**icons)[0].is_string())
    return fail("configuration: bundle.icon must list the icon files");
  auto window_icon = read_whole(base / (**icons)[0].get<std::string>());
  if (!window_icon) return std::unexpected(window_icon.error());
  config.icons.window_icon_png = std::move(*window_icon);

  auto tray_path = typed_member<std::string>(config.document, "trayIcon.iconPath");
  if (!tray_path) return std::unexpected(tray_path.error());
  auto tray_icon = read_whole(base / *tray_path);
  if (!tray_icon) return std::unexpected(tray_icon.error());
  config.icons.tray_icon_png = std::move(*tray_icon);
  return config;
}

Result<std::string> generate_source(const Configuration& config, const CheckedDist& dist) {
  const util::Json& doc = config.document;
  std::string fields;
  for (const char* path : {"productName", "version", "identifier", "security.csp"}) {
    auto value = typed_member<std::string>(doc, path);
    if (!value) return std::unexpected(value.error());
    fields += "      " + literal(*value) + ",\n";
  }
  std::string window = "      {";
  for (const char* path : {"window.label", "window.url", "window.title"}) {
    auto value = typed_member<std::string>(doc, path);
    if (!value) return std::unexpected(value.error());
    window += literal(*value) + ", ";
  }
  for (const char* path :
       {"window.width", "window.height", "window.minWidth", "window.minHeight"}) {
    auto value = typed_member<long>(doc, path);
    if (!value) return std::unexpected(value.error());
    window += std::to_string(*value) + ", ";
  }
  for (const char* path : {"window.resizable", "window.maximized"}) {
    auto value = typed_member<bool>(doc, path);
    if (!value) return std::unexpected(value.error());
    window += std::string(*value ? "true" : "false") + ", ";
  }
  window += "},\n";
  auto as_template = typed_member<bool>(doc, "trayIcon.iconAsTemplate");
  if (!as_template) return std::unexpected(as_template.error());

  std::vector<const DistFile*> entries = {&dist.page, &dist.script, &dist.style};
  for (const DistFile& chunk : dist.chunks) entries.push_back(&chunk);
  std::vector<std::string> keys;
  for (const DistFile* file : entries) keys.push_back(file->key);
  auto index = perfect_hash(keys);
  if (!index) return std::unexpected(index.error());

  std::string src =
      "// Generated at build time from config/app.json and the built front end. Do not edit.\n"
      "#include <cstdint>\n#include <string_view>\n\n#include \"shell/generated_context.h\"\n\n"
      "namespace journaling_app::generated {\n\nnamespace {\n\n";
  std::string table_entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto compressed = brotli_compress(entries[i]->bytes);
    if (!compressed) return std::unexpected(compressed.error());
    const std::string name = "kAsset" + std::to_string(i);
    src += byte_array(name, *compressed);
    std::string hashes = "{}";
    if (entries[i]->key.ends_with(".html")) {
      src += "const std::string_view " + name + "Hashes[] = {";
      for (const auto& text : script_element_texts(as_text(entries[i]->bytes)))
        src += literal(
                   script_hash({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) +
               ", ";
      src += "\"\"};\n";
      hashes = "{" + name + "Hashes, std::size(" + name + "Hashes) - 1}";
    }
    table_entries += "    {" + literal(entries[i]->key) + ", {" + name + ", " +
                     std::to_string(compressed->size()) + "}, " + hashes + "},\n";
  }
  src += "\nconst host::Asset kEntries[] = {\n" + table_entries + "};\n\n";
  src += "const std::int32_t kSlots[] = {";
  for (std::int32_t slot : index->slots) src += std::to_string(slot) + ", ";
  src += "};\n\n";
  src += byte_array("kWindowIcon", config.icons.window_icon_png);
  src += byte_array("kTrayIcon", config.icons.tray_icon_png);
  src += "\n}  // namespace\n\n";
  src +=
      "const host::AssetTable& asset_table() {\n  static const host::AssetTable table{kEntries, "
      "kSlots, " +
      std::to_string(index->seed) + "u, " + literal(script_hash(dist.script.bytes)) +
      "};\n  return table;\n}\n\n";
  src += "const host::AppConfig& app_config() {\n  static const host::AppConfig config{\n" +
         fields + window + "      {kWindowIcon, " +
         std::to_string(config.icons.window_icon_png.size()) + "},\n      {kTrayIcon, " +
         std::to_string(config.icons.tray_icon_png.size()) + "},\n      " +
         (*as_template ? "true" : "false") + "};\n  return config;\n}\n\n";
  src += "}  // namespace journaling_app::generated\n";
  return src;
}

}  // namespace journaling_app::asset_gen
