/*
 * Finds the per-user data folder, makes sure a journal database is in place there, and turns
 * failures into text for standard error and an error dialog. prepare_journal drives most of it:
 * app_data_dir picks the folder, create_private_dir makes it, copy_legacy_database may fill it,
 * and db::init_database runs last on whatever is then there. The environment and the output sinks
 * come in as parameters, so nothing here reads process variables or writes to a stream itself.
 * Opening backup files named on the command line is a separate path that shares no state with the
 * journal.
 */
#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "db/schema.h"
#include "ipc/event_bus.h"
#include "platform/dialogs.h"
#include "util/file.h"
#include "util/json.h"

namespace journaling_app::app {

namespace fs = std::filesystem;

namespace {

std::string system_error(int err) {
  return std::generic_category().message(err);
}

// SQLite names its write-ahead log by adding to the whole file name, so journaling.sqlite gives
// journaling.sqlite-wal; replacing the extension would miss it.
fs::path wal_of(const fs::path& db) {
  return fs::path(db.string() + "-wal");
}

}  // namespace

Result<fs::path> app_data_dir(const StartupEnv& env, std::string_view identifier) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (env.xdg_data_home && !env.xdg_data_home->empty() && env.xdg_data_home->front() == '/')
    return fs::path(*env.xdg_data_home) / identifier;
  // An unset, empty or relative XDG_DATA_HOME ends up here: with a home of /home/u and the
  // identifier app.x the result is /home/u/.local/share/app.x.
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
  // Walks the path from its root, so /a/b leads to mkdir on /, /a and /a/b in turn. Parts that
  // already exist answer EEXIST and keep the mode they have.
  for (const auto& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error(errno), errno);
  }
  // EEXIST also comes back when the name belongs to a plain file, so only this check proves that
  // the end result is a directory. stat follows links, so a link to a directory passes.
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return fail(system_error(errno), errno);
  if (!S_ISDIR(info.st_mode)) return fail(system_error(ENOTDIR), ENOTDIR);
  return ok();
}

namespace {

// Copies the legacy database (and its -wal file when there is one) to `target`, each through a
// temporary file renamed into place, so a failed copy never leaves a partial journal behind. The
// error text is the system's.
Result<void> copy_legacy_database(const fs::path& legacy, const fs::path& target) {
  // Both files are read into memory before either is written, so a failed read leaves the target
  // folder untouched.
  auto journal = util::read_file(legacy.string());
  if (!journal) return std::unexpected(journal.error());
  std::error_code ec;
  const bool has_wal = fs::exists(wal_of(legacy), ec);
  if (has_wal) {
    auto log = util::read_file(wal_of(legacy).string());
    if (!log) return std::unexpected(log.error());
    // The log goes first: a journal placed without it would lose the logged writes.
    if (auto r = util::write_file_atomic(wal_of(target).string(), *log); !r) return r;
  }
  if (auto r = util::write_file_atomic(target.string(), *journal); !r) {
    if (has_wal) fs::remove(wal_of(target), ec);  // a log without its journal would be replayed
    return r;
  }
  return ok();
}

}  // namespace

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
  // A journal that stat can see is left alone; the legacy copy is considered only when this call
  // fails.
  if (::stat(db_path.c_str(), &info) != 0) {
    const auto legacy = legacy_database_path(env);
    if (legacy && ::stat(legacy->c_str(), &info) == 0) {
      // A failed copy is reported but does not end start-up, which goes on to init_database.
      if (auto r = copy_legacy_database(*legacy, db_path); r)
        output.out("Successfully migrated database from Electron");
      else
        output.err("Failed to migrate database from Electron: " + r.error().message);
    }
  }

  if (auto r = db::init_database(db_path.string()); !r) {
    const std::string line = "Failed to initialize database: " + r.error().message;
    output.err(line);
    // The short line has already gone to the error output; report_fatal_startup later prints the
    // first field there too, while its dialog prefers the longer text with the journal's path.
    return std::unexpected(
        FatalStartup{"error while setting up the application: " + r.error().message,
                     kFatalExitStatus, line + "\n\nThe journal: " + db_path.string()});
  }
  return ManagedState{db_path.string(), AppState{db_path.string(), dir->string()}};
}

void report_fatal_startup(const FatalStartup& failure, std::string_view product_name,
                          const StartupOutput& output, platform::Dialogs* dialogs) {
  output.err(failure.line);
  // The line is written before this test, so standard error gets it with or without dialogs.
  if (dialogs == nullptr) return;
  dialogs->show_error(std::string(product_name) + " could not start",
                      failure.message.empty() ? failure.line : failure.message);
}

std::vector<std::string> backup_file_arguments(std::span<const std::string> argv) {
  std::vector<std::string> files;
  // Counting from 1 skips the program's own path and also copes with an empty argv. The suffix
  // match is case-sensitive: app, a.tavrin, b.TAVRIN yields only a.tavrin.
  for (std::size_t i = 1; i < argv.size(); ++i)
    if (argv[i].ends_with(".tavrin")) files.push_back(argv[i]);
  return files;
}

void emit_file_open_events(std::span<const std::string> argv, ipc::EventBus& events) {
  for (const auto& file : backup_file_arguments(argv))
    events.emit(std::string(kFileOpenedEvent), util::Json(file), /*hold=*/true);
}

}  // namespace journaling_app::app
