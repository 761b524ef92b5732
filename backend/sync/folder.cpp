/*
 * Finds, reads, writes and removes sync files, and builds the paths to them. Entries are picked by
 * name alone, so a listing may hold links or folders; the byte reader and writer do their own
 * checks on what stands at a path. No state is shared. A leading "~/" is expanded by expand_tilde
 * alone, so callers run it before handing a folder to the rest.
 */
#include "sync/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "util/file.h"
#include "util/utf8.h"

namespace journaling_app::sync {

namespace {

std::unexpected<Error> system_error(int err) {
  return fail(std::generic_category().message(err), err);
}

}  // namespace

std::string join_path(const std::string& folder, std::string_view name) {
  // A slash put after an empty folder would turn a relative name into one at the root.
  if (folder.empty()) return std::string(name);
  return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string expand_tilde(std::string_view path) {
  const char* home = std::getenv("HOME");
  if (!path.starts_with("~/") || home == nullptr) return std::string(path);
  const std::string_view rest = path.substr(2);
  // "~//srv/x" leaves "/srv/x", which is already absolute, so the home folder is dropped.
  if (rest.starts_with('/')) return std::string(rest);
  std::string out = home;
  // With HOME "/home/u", "~/notes" gives "/home/u/notes"; an empty HOME gets no slash and gives
  // the relative "notes".
  if (!out.empty() && !out.ends_with('/')) out += '/';
  return out.append(rest);
}

bool is_sync_file_name(std::string_view name) {
  return name.ends_with(kSyncFileSuffix) && util::is_valid_utf8(name);
}

bool names_sync_file(std::string_view path) {
  const auto slash = path.find_last_of('/');
  // A path ending in "/" leaves an empty last component, which lacks the suffix and is refused.
  return is_sync_file_name(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::vector<std::string>> list_sync_files(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  // errno is taken before another call can change it; import_from_folder tells a missing folder by
  // this code.
  if (!dir) return system_error(errno);
  std::vector<std::string> names;
  // An entry that cannot be read ends the listing quietly, as readdir gives no way past it.
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // The name is copied, because the entry's buffer may be reused by the next readdir.
    if (is_sync_file_name(name)) names.emplace_back(name);
  }
  return names;
}

Result<void> delete_sync_files(const std::string& folder) {
  if (!is_folder(folder)) return ok();
  auto names = list_sync_files(folder);
  if (!names) return std::unexpected(names.error());
  // The listing is complete before the first removal, so the folder does not change while it is
  // read. unlink removes a link itself, not its target.
  for (const auto& name : *names) (void)::unlink(join_path(folder, name).c_str());
  return ok();
}

Result<void> make_folders(const std::string& folder) {
  if (folder.empty()) return ok();  // the current folder
  std::error_code ec;
  // The error_code form reports a file system failure through ec instead of throwing.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.message(), ec.value());
  return ok();
}

Result<std::vector<std::uint8_t>> read_sync_file_bytes(const std::string& path) {
  return util::read_regular_file(path, kMaxSyncFileBytes, util::Links::refuse);
}

Result<void> write_sync_file_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxSyncFileBytes) return fail(util::larger_than(kMaxSyncFileBytes));
  struct stat st {};
  // lstat describes the entry itself, where stat would describe a link's target. When it fails, as
  // for a new name, the write goes ahead.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return fail("a symbolic link, which is not followed");
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  }
  return util::write_file_atomic(path, bytes);
}

}  // namespace journaling_app::sync
