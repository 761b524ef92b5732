/*
 * Prepares the data directory and the journal database at startup, and passes backup files named
 * on the command line to the event bus. prepare_journal sets the order: find the directory, create
 * it, copy a legacy database if none is in place yet, then call init_database. Directory and
 * database failures end the start, while a failed legacy copy is only reported. Base paths come
 * from the StartupEnv passed in, not from the process environment.
 */
#include "host/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/schema.h"
#include "ipc/event_bus.h"
#include "util/json.h"

namespace journaling_app::host {

namespace fs = std::filesystem;

namespace {

std::string system_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

bool has_suffix(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A byte copy to a fresh owner-only file, flushed to disk before it may be renamed into place.
Result<void> copy_file_synced(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(system_error(errno), errno);
  // O_EXCL refuses an existing file, so a stale temporary must be removed before the copy.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(in);
    return fail(system_error(err), err);
  }
  int err = 0;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    // A write may take fewer bytes than asked: of 100 bytes read, a write of 60 leaves done at 60
    // and the next pass sends the remaining 40. EINTR just retries.
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err != 0) break;
  }
  if (err == 0 && ::fsync(out) != 0) err = errno;
  // Close can report a late write failure, so its result counts, but an earlier error is the one
  // kept.
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err != 0) {
    ::unlink(to.c_str());
    return fail(system_error(err), err);
  }
  return ok();
}

// Same directory as the target, so the later rename stays within one file system and replaces the
// name atomically. In process 42, /d/a.db gets /d/.a.db.tmp-42.
fs::path temp_beside(const fs::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
}

fs::path wal_of(const fs::path& db) {
  return fs::path(db.string() + "-wal");
}

}  // namespace

Result<fs::path> app_data_dir(const StartupEnv& env, std::string_view identifier) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (env.xdg_data_home && !env.xdg_data_home->empty() && env.xdg_data_home->front() == '/')
    return fs::path(*env.xdg_data_home) / identifier;
  if (env.home && !env.home->empty()) return fs::path(*env.home) / ".local" / "share" / identifier;
  return fail("unknown home directory");
}

std::optional<fs::path> legacy_database_path(const StartupEnv& env) {
  if (!env.home || env.home->empty()) return std::nullopt;
  return fs::path(*env.home) / "Library" / "Application Support" / "YourAppName" /
         kDatabaseFileName;
}

Result<void> create_private_dir(const fs::path& dir) {
  fs::path at;
  for (const auto& part : dir) {
    at /= part;
    // Existing components, the root included, are passed over and keep their permissions; new ones
    // are created with 0700.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error(errno), errno);
  }
  struct stat info {};
  // mkdir reports EEXIST for a plain file as well, so the final path is checked to be a directory;
  // stat follows a symbolic link to one.
  if (::stat(dir.c_str(), &info) != 0) return fail(system_error(errno), errno);
  if (!S_ISDIR(info.st_mode)) return fail(system_error(ENOTDIR), ENOTDIR);
  return ok();
}

Result<void> copy_legacy_database(const fs::path& legacy, const fs::path& target) {
  const fs::path db_temp = temp_beside(target);
  const fs::path wal_temp = temp_beside(wal_of(target));
  std::error_code ec;
  // Leftovers of an earlier run with the same process id would make the O_EXCL open fail.
  fs::remove(db_temp, ec);
  fs::remove(wal_temp, ec);

  // Both files are copied in full before either rename, so a failed copy leaves the target names
  // untouched.
  if (auto r = copy_file_synced(legacy, db_temp); !r) return r;
  const bool has_wal = fs::exists(wal_of(legacy), ec);
  auto discard = [&] {
    std::error_code ignored;
    fs::remove(db_temp, ignored);
    fs::remove(wal_temp, ignored);
  };
  if (has_wal) {
    if (auto r = copy_file_synced(wal_of(legacy), wal_temp); !r) {
      discard();
      return r;
    }
    // The log goes first: a journal renamed into place without it would lose the logged writes.
    if (::rename(wal_temp.c_str(), wal_of(target).c_str()) != 0) {
      const int err = errno;
      discard();
      return fail(system_error(err), err);
    }
  }
  if (::rename(db_temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    discard();
    if (has_wal) fs::remove(wal_of(target), ec);  // a log without its journal would be replayed
    return fail(system_error(err), err);
  }
  return ok();
}

std::expected<ManagedState, FatalStartup> prepare_journal(const StartupEnv& env,
                                                          std::string_view identifier,
                                                          const StartupOutput& output) {
  auto dir = app_data_dir(env, identifier);
  if (!dir)
    return std::unexpected(FatalStartup{"failed to get app data dir: " + dir.error().message});
  if (auto r = create_private_dir(*dir); !r)
    return std::unexpected(FatalStartup{"failed to create app data dir: " + r.error().message});

  const fs::path db_path = *dir / kDatabaseFileName;
  struct stat info {};
  // The legacy copy is considered only when stat fails on the target, so a journal it can see is
  // not replaced.
  if (::stat(db_path.c_str(), &info) != 0) {
    const auto legacy = legacy_database_path(env);
    if (legacy && ::stat(legacy->c_str(), &info) == 0) {
      // The legacy file is copied, not moved. After a failure the start still goes on to
      // init_database.
      if (auto r = copy_legacy_database(*legacy, db_path); r)
        output.out("Successfully migrated database from Electron");
      else
        output.err("Failed to migrate database from Electron: " + r.error().message);
    }
  }

  if (auto r = db::init_database(db_path.string()); !r) {
    output.err("Failed to initialize database: " + r.error().message);
    return std::unexpected(
        FatalStartup{"error while setting up the application: " + r.error().message});
  }
  return ManagedState{db_path.string(), AppState{db_path.string(), dir->string()}};
}

std::vector<std::string> backup_file_arguments(std::span<const std::string> argv) {
  std::vector<std::string> files;
  // Index 0 is the program itself; the suffix match is case-sensitive.
  for (std::size_t i = 1; i < argv.size(); ++i)
    if (has_suffix(argv[i], ".tavrin")) files.push_back(argv[i]);
  return files;
}

void emit_file_open_events(std::span<const std::string> argv, ipc::EventBus& events) {
  for (const auto& file : backup_file_arguments(argv))
    events.emit(std::string(kFileOpenedEvent), util::Json(file), /*hold=*/true);
}

}  // namespace journaling_app::host
