#include "sync/folder_sync.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "db/sync_rows.h"
#include "sync/applied_records.h"
#include "sync/change_log.h"
#include "sync/config.h"
#include "sync/folder.h"
#include "sync/sealing.h"
#include "sync/warning.h"
#include "util/crypto.h"
#include "util/file.h"
#include "util/time.h"

namespace journaling_app::sync {

namespace {

std::unexpected<FolderSyncError> stop(FolderSyncFault fault, std::string message) {
  return std::unexpected(FolderSyncError{fault, std::move(message)});
}

FolderSyncResult<SyncConfig> configured(const std::string& config_path) {
  auto config = load_config(config_path);
  if (!config) return stop(FolderSyncFault::ConfigLoad, config.error().message);
  if (!*config)
    return stop(FolderSyncFault::NotConfigured, "Sync not configured. Please set up sync first.");
  return std::move(**config);
}

// A regular file's tag: its size and modification time, which change whenever a file-sync tool
// delivers other content under the name. None for anything but a regular file.
std::optional<std::string> regular_file_tag(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  char nanos[16];
  std::snprintf(nanos, sizeof nanos, "%09ld", st.st_mtim.tv_nsec);
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." + nanos;
}

// The batch as parts whose sealed form fits `max_file_bytes`, in order, at least one. Each part
// after the first has a moment after its predecessor's as its `exportedAt`, so each file has a
// name of its own.
FolderSyncResult<std::vector<SyncFile>> split_batch(SyncFile batch, std::size_t max_file_bytes) {
  // Room for the nonce and tag, the batch text around its changes, and the longer `exportedAt` a
  // later part may carry (up to nine more fraction digits and a point).
  const std::size_t frame = util::kNonceBytes + util::kTagBytes +
                            batch_text(SyncFile{batch.deviceId, batch.exportedAt, {}}).size() + 10;
  const std::size_t budget = max_file_bytes > frame ? max_file_bytes - frame : 0;
  std::vector<SyncFile> parts(1, SyncFile{batch.deviceId, batch.exportedAt, {}});
  std::size_t size = 0;
  for (SyncChange& change : batch.changes) {
    const std::size_t bytes = change_text(change).size();
    if (bytes > budget) {
      std::string day;
      if (change.payload && change.payload->is_object())
        if (const auto it = change.payload->find("date");
            it != change.payload->end() && it->is_string())
          day = " of " + it->get<std::string>();
      return stop(FolderSyncFault::Export,
                  "A change is too large to sync: " + change.table + " row " + change.id + day +
                      " would seal to more than " + std::to_string(max_file_bytes) + " bytes");
    }
    if (!parts.back().changes.empty() && size + 1 + bytes > budget) {
      auto next = util::timestamp_after(parts.back().exportedAt);
      if (!next) return stop(FolderSyncFault::Export, "Cannot name the next sync file");
      parts.push_back(SyncFile{batch.deviceId, std::move(*next), {}});
      size = 0;
    }
    size += (parts.back().changes.empty() ? 0 : 1) + bytes;
    parts.back().changes.push_back(std::move(change));
  }
  return parts;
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
                                                const std::string& folder_path,
                                                std::size_t max_file_bytes) {
  auto config = configured(config_path);
  if (!config) return std::unexpected(config.error());
  auto since = db::get_last_sync_time(db_path, config->deviceId);
  if (!since) return stop(FolderSyncFault::Database, since.error().message);
  auto batch = export_changes(db_path, *since, config->deviceId);
  if (!batch) return stop(FolderSyncFault::Export, batch.error().message);
  // The first export after setup writes even an empty batch: it marks where this device starts.
  if (*since && batch->changes.empty()) return FolderExport{};

  const std::size_t change_count = batch->changes.size();
  const std::string exported_at = batch->exportedAt;
  auto parts = split_batch(std::move(*batch), max_file_bytes);
  if (!parts) return std::unexpected(parts.error());
  auto key = derive_key(passphrase, config->salt);
  if (!key) return stop(FolderSyncFault::Encryption, key.error().message);
  std::vector<std::vector<std::uint8_t>> sealed;
  for (const SyncFile& part : *parts) {
    auto bytes = seal_sync_file(part, key->bytes());
    if (!bytes) return stop(FolderSyncFault::Encryption, bytes.error().message);
    sealed.push_back(std::move(*bytes));
  }
  const std::string folder = expand_tilde(folder_path);
  if (auto r = make_folders(folder); !r)
    return stop(FolderSyncFault::DirectoryCreate,
                "Failed to create sync directory: " + r.error().message);
  std::string name;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    name = sync_file_name((*parts)[i].exportedAt, config->deviceId);
    if (auto r = write_sync_file_bytes(join_path(folder, name), sealed[i]); !r)
      return stop(FolderSyncFault::FileWrite, r.error().message);
  }
  // The files are out; a failure here only means the same changes travel again next time.
  if (auto r = db::update_last_sync_time(db_path, config->deviceId, exported_at); !r)
    std::fprintf(stderr, "Warning: Failed to update last sync time: %s\n",
                 r.error().message.c_str());
  return FolderExport{change_count, exported_at, std::move(name)};
}

FolderSyncResult<FolderImport> import_from_folder(const std::string& config_path,
                                                  const std::string& db_path,
                                                  std::string_view passphrase,
                                                  const std::string& folder_path) {
  auto config = configured(config_path);
  if (!config) return std::unexpected(config.error());
  const std::string folder = expand_tilde(folder_path);
  auto names = list_sync_files(folder);
  if (!names) {
    if (names.error().code == ENOENT)
      return stop(FolderSyncFault::FolderRead, "Sync folder does not exist: " + folder);
    return stop(FolderSyncFault::FolderRead,
                "Failed to read sync folder: " + names.error().message);
  }

  // Without the set every file is read again: slower, never wrong.
  std::set<AppliedRecord> applied;
  if (auto known = db::load_applied_records(db_path))
    applied.insert(known->begin(), known->end());
  else
    warn("Could not read which sync files were applied: " + known.error().message);

  FolderImport result;
  std::vector<AppliedRecord> now_applied;
  std::optional<util::SecretKey> key;  // derived once, when the first file needs it
  for (auto& name : *names) {
    const std::string path = join_path(folder, name);
    const auto tag = regular_file_tag(path);
    if (!tag) continue;
    AppliedRecord record{path, *tag};
    if (applied.contains(record)) continue;
    auto bytes = read_sync_file_bytes(path);
    if (!bytes) continue;
    if (!key) {
      auto derived = derive_key(passphrase, config->salt);
      if (!derived) break;  // no file can open
      key = std::move(*derived);
    }
    auto batch = open_sync_file(*bytes, key->bytes());
    if (!batch) continue;
    if (batch->deviceId == config->deviceId) {
      now_applied.push_back(std::move(record));
      continue;
    }
    auto done = import_batch(db_path, *batch);
    if (!done) continue;
    result.imported_count += done->count;
    result.processed_files.push_back(std::move(name));
    if (!done->held_back) now_applied.push_back(std::move(record));
  }
  if (auto r = db::add_applied_records(db_path, now_applied); !r)
    warn("Could not record which sync files were applied: " + r.error().message);
  return result;
}

}  // namespace journaling_app::sync
