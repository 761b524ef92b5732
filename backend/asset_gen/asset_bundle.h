#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// Build-time side of the embedded front end: checks the built dist folder, compresses it, computes
// the script hashes and the perfect-hash index, and writes the C++ source compiled into the
// program.
namespace journaling_app::asset_gen {

struct DistFile {
  std::string key;  // "/index.html", "/assets/index-abc.js"
  std::vector<std::uint8_t> bytes;
};

// Every file under `dist`, keyed by its path below it; sorted by key.
Result<std::vector<DistFile>> read_dist(const std::filesystem::path& dist);

// The page, its script module, the modules that one imports later (split chunks), and its one
// style sheet, nothing else: the page must load its script and the style sheet by their keys and
// the style sheet must not inline images.
struct CheckedDist {
  DistFile page;
  DistFile script;
  std::vector<DistFile> chunks;
  DistFile style;
};
Result<CheckedDist> check_dist(std::vector<DistFile> files);

// The text of each script element of a page, in document order.
std::vector<std::string> script_element_texts(std::string_view html);

// SHA-256 in the policy's hash-source form: 'sha256-<standard base64>'.
std::string script_hash(std::span<const std::uint8_t> bytes);

// A slot count and seed under which asset_key_hash puts each key in a slot of its own.
struct PerfectHash {
  std::uint32_t seed = 0;
  std::vector<std::int32_t> slots;
};
Result<PerfectHash> perfect_hash(const std::vector<std::string>& keys);

Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes);

struct Icons {
  std::vector<std::uint8_t> window_icon_png;
  std::vector<std::uint8_t> tray_icon_png;
};

// Reads the configuration document and the icons it names (paths relative to its folder).
struct Configuration {
  util::Json document;
  std::filesystem::path frontend_dist;
  Icons icons;
};
Result<Configuration> read_configuration(const std::filesystem::path& config_file);

// The generated source: the application configuration, the icons and the asset table.
Result<std::string> generate_source(const Configuration& config, const CheckedDist& dist);

}  // namespace journaling_app::asset_gen
