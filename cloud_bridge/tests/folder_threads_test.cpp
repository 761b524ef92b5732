// Which of the cloud folder's calls complete on the caller's thread and which on the folder's own:
// only what cannot wait on anyone else may skip the thread that keeps the bridge's waits bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "cloud_bridge/cloud_folder.h"
#include "cloud_bridge/folder_kind.h"
#include "support/temp_dir.h"

namespace journaling_app::cloud_bridge {
namespace {

namespace fs = std::filesystem;

TEST(FolderKind, LocalDisksAndMissingFoldersBelowThemButNothingUnknown) {
  journaling_app::testing::TempDir dir;
  const std::pair<fs::path, bool> cases[] = {
      {dir.path(), true},
      {dir.path() / "not" / "made" / "yet", true},  // judged by the temp folder's disk
      {"/proc", false},                             // a kind this does not know
      {"/sys/kernel", false},
  };
  for (const auto& [path, local] : cases) EXPECT_EQ(reads_stay_local(path), local) << path;
}

// Where a completion ran, and whether it had run before the call returned.
struct Seen {
  std::promise<std::thread::id> thread;
  bool before_return = false;
};

TEST(CloudFolderThreads, ReadsOfALocalDiskCompleteAtOnceAndWritesOnTheFoldersThread) {
  journaling_app::testing::TempDir dir;
  CloudFolderService service(dir.path() / "cloud");
  const Database db{};
  const ZoneID zone{"PrivateJournalZone", std::string(kCurrentUserDefaultName)};
  const auto here = std::this_thread::get_id();

  Seen account;
  service.accountStatus(Container{}, [&](AccountStatus, std::optional<Error>) {
    account.thread.set_value(std::this_thread::get_id());
  });
  EXPECT_EQ(account.thread.get_future().get(), here);

  Seen saved;
  service.saveRecordZone(db, RecordZone{zone},
                         [&](std::optional<RecordZone>, std::optional<Error>) {
                           saved.thread.set_value(std::this_thread::get_id());
                         });
  EXPECT_NE(saved.thread.get_future().get(), here);

  Seen fetched;
  std::atomic<bool> returned{false};
  service.fetchRecord(db, RecordID{"missing", zone},
                      [&](std::optional<Record>, std::optional<Error> error) {
                        EXPECT_TRUE(error && error->code == cloud_error::kUnknownItem);
                        fetched.before_return = !returned;
                        fetched.thread.set_value(std::this_thread::get_id());
                      });
  returned = true;
  EXPECT_EQ(fetched.thread.get_future().get(), here);
  EXPECT_TRUE(fetched.before_return);
}

}  // namespace
}  // namespace journaling_app::cloud_bridge
