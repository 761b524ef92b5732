/*
 * Covers the lower layer of folder sync: how a path is expanded, which names count as sync files,
 * and how single files are listed, read, written and deleted. Most tests go through the commands
 * and compare the answer as text, then look at the folder to see what really changed. The fixture
 * only names its folder, so each test creates it or leaves it missing on purpose. The size limit
 * is tested on the byte functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/fake_dialogs.h"
#include "support/fifo.h"
#include "support/recording_resolver.h"
#include "support/temp_dir.h"
#include "sync/folder.h"
#include "sync/sync_commands.h"
#include "sync_fixture.h"

namespace journaling_app::sync {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::FakeDialogs;
using testing::HomeVariable;
using testing::TempDir;
using util::Json;

// What follows "~/" is joined to HOME as a path, so a rest that is itself absolute replaces it:
// "~//abs" gives "/abs". An empty HOME is not the same as none: the first leaves "Sync", the
// second leaves "~/Sync" untouched.
TEST(ExpandTilde, OnlyALeadingTildeSlashTakesHome) {
  struct Case {
    std::optional<std::string> home;
    const char* path;
    const char* expanded;
  } const cases[] = {
      {"/Users/a", "~/Sync", "/Users/a/Sync"},
      {"/Users/a/", "~/Sync", "/Users/a/Sync"},
      {"/Users/a", "~/", "/Users/a/"},
      {"/Users/a", "~//abs", "/abs"},
      {"/Users/a", "~", "~"},
      {"/Users/a", "~a/Sync", "~a/Sync"},
      {"/Users/a", "Sync/~/x", "Sync/~/x"},
      {"/Users/a", "/srv/~/x", "/srv/~/x"},
      {"", "~/Sync", "Sync"},
      {"", "~/", ""},
      {"/", "~/Sync", "/Sync"},
      {"/", "~/", "/"},
      {std::nullopt, "~/Sync", "~/Sync"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so that every case runs under its own HOME.
    HomeVariable home(c.home);
    EXPECT_EQ(expand_tilde(c.path), c.expanded)
        << "HOME=" << c.home.value_or("<unset>") << " path " << c.path;
  }
}

class SyncFolder : public ::testing::Test {
 protected:
  std::string call(const std::string& command, const Json& args = Json::object()) {
    return testing::answer_of(runner, command, args);
  }
  // The folder must exist already, as a stream does not create it.
  void touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  std::set<std::string> left() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  // A directory is listed in no fixed order, so names are compared as a set.
  static std::set<std::string> names_of(const std::string& answer) {
    const Json list = Json::parse(answer);
    return {list.begin(), list.end()};
  }

  TempDir dir;
  fs::path folder = dir.path() / "sync";
  // Declared before the runner, which is given a pointer to it.
  FakeDialogs dialogs;
  CommandRunner runner{commands::sync_command_rows(), ManagedState{},
                       platform::Platform{.dialogs = &dialogs}};
};

TEST_F(SyncFolder, ListsAndDeletesOnlySyncFileNames) {
  // Creates the folder too, which touch needs. The directory itself has a fitting name.
  fs::create_directories(folder / "dir.tavrin.sync.enc");
  for (const char* name :
       {"a.tavrin.sync.enc", "b.tavrin.sync.enc", ".tavrin.sync.enc", "notes.txt",
        "backup.tavrin.enc", "A.TAVRIN.SYNC.ENC", "a.tavrin.sync.enc.bak", "\xff.tavrin.sync.enc"})
    touch(name);
  const Json path = {{"syncFolderPath", folder.string()}};
  // The suffix is case-sensitive and may be the whole name. A name that is not valid UTF-8 is left
  // out. The directory is listed, because listing goes by name.
  EXPECT_EQ(names_of(call("read_sync_files", path)),
            (std::set<std::string>{"a.tavrin.sync.enc", "b.tavrin.sync.enc", ".tavrin.sync.enc",
                                   "dir.tavrin.sync.enc"}));
  EXPECT_EQ(call("delete_sync_files", path), R"({"success":true})");
  // Deleting is narrower than listing: the directory stays, and so does the name with the invalid
  // byte.
  EXPECT_EQ(left(), (std::set<std::string>{"dir.tavrin.sync.enc", "notes.txt", "backup.tavrin.enc",
                                           "A.TAVRIN.SYNC.ENC", "a.tavrin.sync.enc.bak",
                                           "\xff.tavrin.sync.enc"}));
}

TEST_F(SyncFolder, MissingFolderOrAFileInItsPlace) {
  const std::string missing = (folder / "not" / "here").string();
  // For a whole folder, absence means an empty list and nothing to delete. For one named file it
  // is an error.
  EXPECT_EQ(call("read_sync_files", {{"syncFolderPath", missing}}), "[]");
  EXPECT_EQ(call("delete_sync_files", {{"syncFolderPath", missing}}), R"({"success":true})");
  EXPECT_EQ(call("read_sync_file", {{"filePath", missing + "/x.tavrin.sync.enc"}}),
            "rejected: Failed to read file: No such file or directory");

  fs::create_directories(folder);
  touch("plain");
  // The same two answers for a plain file in the folder's place, which must not be deleted itself.
  const std::string file = (folder / "plain").string();
  EXPECT_EQ(call("read_sync_files", {{"syncFolderPath", file}}), "[]");
  EXPECT_EQ(call("delete_sync_files", {{"syncFolderPath", file}}), R"({"success":true})");
  EXPECT_TRUE(fs::exists(file));
  // Writing needs a real folder above the file, and fails while making it.
  EXPECT_EQ(call("write_sync_file", {{"filePath", file + "/x.tavrin.sync.enc"}, {"data", {1}}}),
            "rejected: Failed to create directory: Not a directory");
}

TEST_F(SyncFolder, WritesWholeFilesAndReadsThemBack) {
  // Two levels below a folder that does not exist: the write creates all of them.
  const std::string path = (folder / "deep" / "er" / "x.tavrin.sync.enc").string();
  // 0 and 255 are the ends of the byte range, and a zero must not end the data early.
  EXPECT_EQ(call("write_sync_file", {{"filePath", path}, {"data", {0, 255, 7}}}), "null");
  EXPECT_EQ(call("read_sync_file", {{"filePath", path}}), "[0,255,7]");
  // Writing no bytes over a longer file must leave it empty, not keep the old content.
  EXPECT_EQ(call("write_sync_file", {{"filePath", path}, {"data", Json::array()}}), "null");
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(call("read_sync_file", {{"filePath", path}}), "[]");

  HomeVariable home(dir.path().string());
  EXPECT_EQ(call("write_sync_file", {{"filePath", "~/t/y.tavrin.sync.enc"}, {"data", {1}}}),
            "null");
  EXPECT_TRUE(fs::exists(dir.path() / "t" / "y.tavrin.sync.enc"));
  EXPECT_EQ(names_of(call("read_sync_files", {{"syncFolderPath", "~/t"}})),
            std::set<std::string>{"y.tavrin.sync.enc"});
}

// The page never reads or writes any other file of the user through these.
TEST_F(SyncFolder, FileCommandsTouchOnlySyncFiles) {
  fs::create_directories(folder);
  touch("notes.txt", "private");
  // Another name, a suffix with more after it, a path ending in a slash, whose file name is empty,
  // and no path at all.
  for (const std::string& path :
       {(folder / "notes.txt").string(), (folder / "x.tavrin.sync.enc.bak").string(),
        (folder / "x.tavrin.sync.enc" / "").string(), std::string("")}) {
    EXPECT_EQ(call("read_sync_file", {{"filePath", path}}),
              "rejected: Failed to read file: not a sync file")
        << path;
    EXPECT_EQ(call("write_sync_file", {{"filePath", path}, {"data", {1}}}),
              "rejected: Failed to write file: not a sync file")
        << path;
  }
  // Neither the refused writes nor their checks may leave anything behind.
  EXPECT_EQ(left(), std::set<std::string>{"notes.txt"});
}

// What the page names is read and written only as a regular file at that very path: never through
// a link (to a file of the user's elsewhere, a FIFO or a device), never a FIFO that would block the
// worker, never a file of unbounded size, never relative to where the program happened to start.
TEST_F(SyncFolder, FileCommandsTakeOnlyRegularFilesAtAnAbsolutePath) {
  using Peer = testing::FifoWithPeer::Peer;
  fs::create_directories(folder);
  // Its name is a valid sync file name, so a refusal through the link is not about the suffix.
  const fs::path secret = dir.path() / "secret.tavrin.sync.enc";
  std::ofstream(secret) << "private";
  // Each FIFO has a peer for the opposite direction: a writer where the command reads, a reader
  // where it writes.
  const testing::FifoWithPeer to_read(folder / "r.tavrin.sync.enc", Peer::writer);
  const testing::FifoWithPeer to_write(folder / "w.tavrin.sync.enc", Peer::reader);
  const testing::FifoWithPeer far(dir.path() / "far-fifo", Peer::writer);
  fs::create_symlink(secret, folder / "out.tavrin.sync.enc");
  fs::create_symlink(far.path(), folder / "pipe.tavrin.sync.enc");
  // A device that never comes to an end when read.
  fs::create_symlink("/dev/zero", folder / "zero.tavrin.sync.enc");
  std::ofstream(folder / "huge.tavrin.sync.enc").put('x');
  // 1 GiB in size, against a limit of 32 MiB.
  fs::resize_file(folder / "huge.tavrin.sync.enc", std::uint64_t{1} << 30);

  auto at = [&](const char* name) { return (folder / name).string(); };
  constexpr auto kLink = "a symbolic link, which is not followed";
  constexpr auto kRelative = "the path must be absolute (or begin with \"~/\")";
  struct Case {
    std::string path;
    std::string fault;  // after "Failed to read file: "
  };
  // "~x/" does not stand for home, so it stays as written and counts as relative.
  const Case reads[] = {
      {at("r.tavrin.sync.enc"), "not a regular file"},
      {at("out.tavrin.sync.enc"), kLink},
      {at("pipe.tavrin.sync.enc"), kLink},
      {at("zero.tavrin.sync.enc"), kLink},
      {at("huge.tavrin.sync.enc"), "larger than 32 MiB"},
      {"x.tavrin.sync.enc", kRelative},
      {"sync/x.tavrin.sync.enc", kRelative},
      {"~x/x.tavrin.sync.enc", kRelative},
  };
  for (const auto& c : reads)
    EXPECT_EQ(call("read_sync_file", {{"filePath", c.path}}),
              "rejected: Failed to read file: " + c.fault)
        << c.path;

  const Case writes[] = {
      {at("w.tavrin.sync.enc"), "not a regular file"},
      {at("out.tavrin.sync.enc"), kLink},
      {at("zero.tavrin.sync.enc"), kLink},
      {"x.tavrin.sync.enc", kRelative},
      {"sync/x.tavrin.sync.enc", kRelative},
  };
  for (const auto& c : writes)
    EXPECT_EQ(call("write_sync_file", {{"filePath", c.path}, {"data", {1, 2}}}),
              "rejected: Failed to write file: " + c.fault)
        << c.path;
  // The write through the link was refused, and the target must still hold its old content.
  std::ifstream kept(secret);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "private");
  // A relative path would have ended up in the working directory, so nothing may have appeared
  // there.
  EXPECT_FALSE(fs::exists("x.tavrin.sync.enc"));
  EXPECT_FALSE(fs::exists("sync"));
  // Without HOME, "~/" stays as written, and so relative.
  HomeVariable no_home(std::nullopt);
  EXPECT_EQ(call("read_sync_file", {{"filePath", "~/x.tavrin.sync.enc"}}),
            std::string("rejected: Failed to read file: ") + kRelative);
}

TEST(SyncFileBytes, ReadAndWrittenUpToTheLimit) {
  TempDir dir;
  const std::string path = dir.file("a.tavrin.sync.enc");
  std::ofstream(path).put('x');
  // Exactly the limit is accepted, and one byte more is refused.
  fs::resize_file(path, kMaxSyncFileBytes);
  auto whole = read_sync_file_bytes(path);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->size(), kMaxSyncFileBytes);
  fs::resize_file(path, kMaxSyncFileBytes + 1);
  EXPECT_EQ(read_sync_file_bytes(path).error().message, "larger than 32 MiB");

  // Now one byte over the limit. The size has to be checked before the file is opened for writing,
  // or the old content would be lost.
  whole->push_back(0);
  EXPECT_EQ(write_sync_file_bytes(path, *whole).error().message, "larger than 32 MiB");
  EXPECT_EQ(fs::file_size(path), kMaxSyncFileBytes + 1);  // untouched
  // Back at the limit, the same buffer is written and replaces the longer file.
  whole->pop_back();
  ASSERT_TRUE(write_sync_file_bytes(path, *whole));
  EXPECT_EQ(fs::file_size(path), kMaxSyncFileBytes);
}

TEST_F(SyncFolder, FolderPickerAnswers) {
  // An empty choice stands for a closed dialog. The last path has a byte that is not UTF-8 and so
  // cannot be put in a JSON answer.
  struct Case {
    std::optional<std::string> chosen;
    const char* answer;
  } const cases[] = {
      {std::nullopt, R"({"error":"No folder selected","success":false})"},
      {"/home/a/Sync", R"({"path":"/home/a/Sync","success":true})"},
      {"/home/a/\xff", R"({"error":"Failed to convert path to string","success":false})"},
  };
  for (const auto& c : cases) {
    dialogs.folder_answer = c.chosen;
    EXPECT_EQ(call("open_folder_dialog"), c.answer);
  }
  // Each call opened one dialog, and it was a folder dialog.
  EXPECT_EQ(dialogs.kinds(), (std::vector<std::string>{"folder", "folder", "folder"}));
  // Without any dialogs the command answers as if the user had chosen nothing.
  CommandRunner headless{commands::sync_command_rows(), ManagedState{}};
  EXPECT_EQ(headless.call("open_folder_dialog")->text(),
            R"({"error":"No folder selected","success":false})");
}

}  // namespace
}  // namespace journaling_app::sync
