/*
 * Turns the device's salt and id into JSON text and back, and keeps that text in one small file.
 * Loading goes in stages, and the first that fails ends it with an error: bytes within the size
 * limit, UTF-8, JSON, then the two fields. A path that can't be looked up is no error but an empty
 * result.
 */
#include "sync/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "sync/records.h"
#include "util/file.h"
#include "util/utf8.h"

namespace journaling_app::sync {

std::string config_path(const std::string& app_data_dir) {
  return (std::filesystem::path(app_data_dir) / kSyncConfigFile).string();
}

std::string config_file_text(const SyncConfig& config) {
  // Built by hand because a JSON object would sort its keys and put deviceId first. Dumping each
  // value quotes and escapes it, so a quote or line break inside one can't break the text.
  return "{\n  \"salt\": " + util::dump(util::Json(config.salt)) +
         ",\n  \"deviceId\": " + util::dump(util::Json(config.deviceId)) + "\n}";
}

util::Json to_json(const SyncConfig& config) {
  return {{"deviceId", config.deviceId}, {"salt", config.salt}};
}

namespace {

constexpr std::string_view kConfigKeys[] = {"salt", "deviceId"};
constexpr util::RecordShape kConfig{"SyncConfig", kConfigKeys};

}  // namespace

Result<SyncConfig> read_sync_config(const util::Json& value) {
  util::RecordReader r(value, kConfig, kRecordStyle);
  SyncConfig config;
  // A missing or mistyped field isn't reported here: finish answers with either the config or the
  // error, so it comes after both reads.
  config.salt = r.text("salt");
  config.deviceId = r.text("deviceId");
  return r.finish(std::move(config));
}

Result<SyncConfig> parse_sync_config(std::string_view text) {
  auto value = util::parse_record_text(text, util::RepeatedKeys::Refused);
  if (!value) return std::unexpected(value.error());
  return read_sync_config(*value);
}

Result<std::optional<SyncConfig>> load_config(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a dangling link goes on to the reader, which refuses links,
  // instead of passing for no configuration.
  if (::lstat(path.c_str(), &st) != 0) return std::optional<SyncConfig>();
  // Read at every start of a pass: a FIFO must not block it, nor a huge file hold it.
  auto bytes = util::read_regular_file(path, kMaxSyncConfigBytes, util::Links::refuse);
  if (!bytes)
    return fail("Cannot read " + std::string(kSyncConfigFile) + ": " + bytes.error().message);
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!util::is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  auto config = parse_sync_config(text);
  if (!config) return std::unexpected(config.error());
  return std::optional<SyncConfig>(std::move(*config));
}

Result<void> save_config(const std::string& path, const SyncConfig& config) {
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(ec.message(), ec.value());
  }
  // Through a temp file and a rename: a save cut short, or two at once, never leave half a file
  // that would lose the device its salt and id.
  const std::string text = config_file_text(config);
  return util::write_file_atomic(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> delete_config(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ok();
  if (::unlink(path.c_str()) != 0) {
    // Copied at once, since building the message may change errno.
    const int err = errno;
    return fail(std::generic_category().message(err), err);
  }
  return ok();
}

}  // namespace journaling_app::sync
