#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/folder.h"

// A whole sync against a folder of sync files: this device's changes out as one sealed file,
// every other device's files in.
namespace journaling_app::sync {

// Where a folder sync stopped; the command layer gives each its code.
enum class FolderSyncFault {
  NotConfigured,
  ConfigLoad,
  Database,
  Export,
  Encryption,
  DirectoryCreate,
  FileWrite,
  FolderRead,
};

struct FolderSyncError {
  FolderSyncFault fault;
  std::string message;
};

template <typename T>
using FolderSyncResult = std::expected<T, FolderSyncError>;

struct FolderExport {
  std::size_t change_count = 0;
  // Both absent when there was nothing to write.
  std::optional<std::string> exported_at;
  std::optional<std::string> filename;
};

struct FolderImport {
  std::size_t imported_count = 0;
  std::vector<std::string> processed_files;  // in the order applied
};

// The batch's time with ":" and "." made "-", then "-", the device id and the suffix.
std::string sync_file_name(std::string_view exported_at, std::string_view device_id);

// Writes the changes since this device's last export into the folder (created when missing) and
// moves the last export time. After a first export, a batch without changes writes nothing. A
// batch that would seal to more than `max_file_bytes` is written as several files, each with a
// moment of its own after the batch's as its `exportedAt` (and so its name); the answer names the
// last. A single change too large for one file fails the export.
FolderSyncResult<FolderExport> export_to_folder(const std::string& config_path,
                                                const std::string& db_path,
                                                std::string_view passphrase,
                                                const std::string& folder_path,
                                                std::size_t max_file_bytes = kMaxSyncFileBytes);

// Applies every sync file of another device in the folder that opens with this passphrase and
// salt; a file that can't be read, opened or applied is passed over. Files applied before (known
// by path, size and modification time) are passed over unread; the files applied now, and this
// device's own, join them, but for one that held a change ahead of this device's clock.
FolderSyncResult<FolderImport> import_from_folder(const std::string& config_path,
                                                  const std::string& db_path,
                                                  std::string_view passphrase,
                                                  const std::string& folder_path);

}  // namespace journaling_app::sync
