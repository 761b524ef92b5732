#include "sync/folder_sync.h"
#include "db/connection.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "sync/folder.h"
#include "sync/sealing.h"
#include "sync/sync_manager.h"
#include "util/base64.h"
#include "util/crypto.h"
#include "util/file.h"
#include "util/uuid.h"

namespace journaling_app::sync {

namespace {

std::unexpected<FolderSyncError> stop(FolderSyncFault fault, std::string message) {
  return std::unexpected(FolderSyncError{fault, std::move(message)});
}

FolderSyncResult<SyncConfig> configured(const std::string& config_path) {
  auto config = SyncManager::load_config(config_path);
  if (!config) return stop(FolderSyncFault::ConfigLoad, config.error().message);
  if (!*config)
    return stop(FolderSyncFault::NotConfigured, "Sync not configured. Please set up sync first.");
  return std::move(**config);
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string sync_file_name(std::string_view exported_at, std::string_view device_id) {
  std::string name(exported_at);
  for (char& c : name)
    if (c == ':' || c == '.') c = '-';
  return name + "-" + std::string(device_id) + std::string(kSyncFileSuffix);
}

FolderSyncResult<FolderExport> export_to_folder(const std::string& config_path,
                                                const std::string& db_path,
                                                std::string_view passphrase,
                                                const std::string& folder_path) {
  auto config = configured(config_path);
  if (!config) return std::unexpected(config.error());
  auto since = SyncManager::get_last_sync_time(db_path, config->deviceId);
  if (!since) return stop(FolderSyncFault::Database, since.error().message);
  auto batch = SyncManager::export_changes(db_path, *since, config->deviceId);
  if (!batch) return stop(FolderSyncFault::Export, batch.error().message);
  // The first export after setup writes even an empty batch: it marks where this device starts.
  if (*since && batch->changes.empty()) return FolderExport{};

  auto sealed = encrypt_sync_file(*batch, passphrase, config->salt);
  if (!sealed) return stop(FolderSyncFault::Encryption, sealed.error().message);
  const std::string folder = expand_tilde(folder_path);
  std::string name = sync_file_name(batch->exportedAt, config->deviceId);
  if (auto r = make_folders(folder); !r)
    return stop(FolderSyncFault::DirectoryCreate,
                "Failed to create sync directory: " + r.error().message);
  if (auto r = write_file_in_place(join_path(folder, name), *sealed); !r)
    return stop(FolderSyncFault::FileWrite, r.error().message);
  // The file is out; a failure here only means the same changes travel again next time.
  if (auto r = SyncManager::update_last_sync_time(db_path, config->deviceId, batch->exportedAt); !r)
    std::fprintf(stderr, "Warning: Failed to update last sync time: %s\n",
                 r.error().message.c_str());
  return FolderExport{batch->changes.size(), batch->exportedAt, std::move(name)};
}

FolderSyncResult<FolderImport> import_from_folder(const std::string& config_path,
                                                  const std::string& db_path,
                                                  std::string_view passphrase,
                                                  const std::string& folder_path) {
  auto config = configured(config_path);
  if (!config) return std::unexpected(config.error());
  const std::string folder = expand_tilde(folder_path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return stop(FolderSyncFault::FolderRead, "Sync folder does not exist: " + folder);
  auto names = list_sync_files(folder);
  if (!names)
    return stop(FolderSyncFault::FolderRead,
                "Failed to read sync folder: " + names.error().message);

  FolderImport result;
  for (auto& name : *names) {
    const std::string path = join_path(folder, name);
    if (!is_regular_file(path)) continue;
    auto bytes = read_sync_file_bytes(path);
    if (!bytes) continue;
    auto batch = decrypt_sync_file(*bytes, passphrase, config->salt);
    if (!batch || batch->deviceId == config->deviceId) continue;
    auto count = SyncManager::import_changes(db_path, *batch);
    if (!count) continue;
    result.imported_count += *count;
    result.processed_files.push_back(std::move(name));
  }
  return result;
}

Result<SyncConfig> SyncManager::setup_sync(const std::string& config_path,
                                           std::string_view passphrase) {
  std::array<std::uint8_t, util::kSaltBytes> salt_bytes{};
  util::random_bytes(salt_bytes.data(), salt_bytes.size());
  SyncConfig config{util::base64_encode(salt_bytes), util::new_uuid()};
  // Derived once as a check of the passphrase and salt, then dropped (and wiped).
  if (auto key = derive_key(passphrase, config.salt); !key) return std::unexpected(key.error());
  if (auto r = save_config(config_path, config); !r) return std::unexpected(r.error());
  return config;
}

Result<void> SyncManager::reset_sync(const std::string& config_path, const std::string& db_path,
                                     const std::optional<std::string>& folder) {
  if (auto r = delete_config(config_path); !r) return r;
  if (auto conn = db::open_connection(db_path))
    if (auto r = clear_sync_metadata(*conn); !r) return r;
  // "~/" is expanded as export and import do; otherwise the reset would quietly delete nothing.
  if (folder) (void)delete_sync_files(expand_tilde(*folder));
  return ok();
}

}  // namespace journaling_app::sync
