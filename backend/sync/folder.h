#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

// Sync files in a folder of the user's file system. Errors carry the system's text.
namespace journaling_app::sync {

inline constexpr std::string_view kSyncFileSuffix = ".tavrin.sync.enc";

// The largest sync file read or written: a sealed batch of the largest size a cloud record holds.
// An export larger than that is written as several files.
inline constexpr std::size_t kMaxSyncFileBytes = std::size_t{32} << 20;

// The folder and a name in it; a bare name when the folder is empty.
std::string join_path(const std::string& folder, std::string_view name);

// A path that begins with "~/" taken from $HOME (when set, even empty); any other text as given.
std::string expand_tilde(std::string_view path);

// A name that is valid UTF-8 and ends with the suffix (byte-wise, case-sensitive); the suffix
// alone counts.
bool is_sync_file_name(std::string_view name);
// The last component of the path is a sync file name.
bool names_sync_file(std::string_view path);

// The path exists and is a folder, links followed.
bool is_folder(const std::string& path);

// The names of the folder's entries of any kind that are sync file names, in the order the file
// system lists them. Error: the folder cannot be opened for listing.
Result<std::vector<std::string>> list_sync_files(const std::string& folder);

// Removes the folder's sync files; a removal that fails (a folder, say) is passed over. A path
// that is no folder has nothing to remove. Error: the folder cannot be opened for listing.
Result<void> delete_sync_files(const std::string& folder);

// Creates the folder and every missing one above it (0777 before the umask); an existing folder
// is fine.
Result<void> make_folders(const std::string& folder);

// A sync file's bytes. Only a regular file at the path itself, of at most kMaxSyncFileBytes: a
// link there is not followed, and a FIFO or device is refused at once.
Result<std::vector<std::uint8_t>> read_sync_file_bytes(const std::string& path);

// Writes a sync file whole, through a temp file beside it that is then renamed over it, so
// nothing is ever written through a link. What stands at the path must be a regular file or
// nothing; the bytes at most kMaxSyncFileBytes.
Result<void> write_sync_file_bytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace journaling_app::sync
