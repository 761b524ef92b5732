/*
 * Checks the autostart entry from its text through its path to the file on disk. The entry text
 * must turn back into the same argument list when GLib's key file and shell parsers read it, and
 * the path must follow the config home. XdgAutostart then writes, checks and removes a real entry
 * under a temporary folder. Some cases write that file directly and expect the next is_enabled to
 * follow it.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/autostart.h"
#include "support/temp_dir.h"
#include "util/file.h"

namespace journaling_app::host {
namespace {

using testing::TempDir;

// The Exec line as a desktop reads it: string unescaping, field codes, then shell-style words.
std::vector<std::string> exec_argv(const std::string& entry_text) {
  // Freed on each way out, so the early return needs no cleanup.
  g_autoptr(GKeyFile) file = g_key_file_new();
  if (!g_key_file_load_from_data(file, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE,
                                 nullptr))
    return {"<unreadable>"};
  // This read undoes the key file's own escaping, so two backslashes in the text are one here. A
  // missing key gives null, which the loop below treats as an empty line.
  g_autofree char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  std::string expanded;
  for (const char* p = exec; p && *p; ++p) {
    // Skips the first of two percent signs, so 100%%/t becomes 100%/t. A lone percent sign is kept
    // as it stands.
    if (*p == '%' && p[1] == '%') ++p;
    expanded += *p;
  }
  int argc = 0;
  char** argv = nullptr;
  // Fails on an empty line as well as on bad quoting. argv is set only on success, so this exit
  // has nothing to free.
  if (!g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr)) return {"<unparsable>"};
  std::vector<std::string> out(argv, argv + argc);
  g_strfreev(argv);
  return out;
}

std::string read_text(const std::filesystem::path& path) {
  auto bytes = util::read_file(path.string());
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
}

TEST(Autostart, EntryStartsTheProgramHiddenWithAnyPath) {
  EXPECT_EQ(autostart_entry_text("/usr/bin/tavrin", "Tavrin"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Tavrin\n"
            "Exec=/usr/bin/tavrin --hidden\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Quoted where a character needs it; inside quotes \ " ` $ take a backslash, which the value's
  // own escaping doubles; % is doubled so it is no field code.
  const std::pair<std::string, std::string> exec_lines[] = {
      {"/opt/My Apps/tavrin", "Exec=\"/opt/My Apps/tavrin\" --hidden\n"},
      {"/tmp/$x/t", "Exec=\"/tmp/\\\\$x/t\" --hidden\n"},
      {"/tmp/100%/t", "Exec=/tmp/100%%/t --hidden\n"},
  };
  // The four backslashes in the source are two in the file and one after string unescaping; that
  // last one keeps $ literal for the shell.
  for (const auto& [path, line] : exec_lines)
    EXPECT_NE(autostart_entry_text(path, "Tavrin").find(line), std::string::npos) << line;

  // Every path, however awkward, comes back as the same single argument.
  for (std::string path : {"/usr/bin/tavrin", "/opt/My Apps/tavrin", "/home/a b/it's \"x\"/tavrin",
                           "/tmp/$HOME/`id`/tavrin", "/tmp/back\\slash/t", "/tmp/100%/%f/tavrin",
                           "/tmp/tab\there/new\nline", "/tmp/(a);b&c|d<e>f~g*h?i#j"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(exec_argv(autostart_entry_text(path, "Tavrin")),
              (std::vector<std::string>{path, "--hidden"}));
  }
}

TEST(Autostart, EntryPathFollowsTheConfigHome) {
  EXPECT_EQ(autostart_entry_path("/cfg", "/home/u", "com.example.app").value(),
            "/cfg/autostart/com.example.app.desktop");
  EXPECT_EQ(autostart_entry_path(std::nullopt, "/home/u", "id").value(),
            "/home/u/.config/autostart/id.desktop");
  // A relative config home counts as unset, so the path falls back to .config under the home
  // folder.
  EXPECT_EQ(autostart_entry_path("relative", "/home/u", "id").value(),
            "/home/u/.config/autostart/id.desktop");
  EXPECT_FALSE(autostart_entry_path(std::nullopt, std::nullopt, "id"));
}

TEST(Autostart, EnableDisableRoundTripOnATempConfigHome) {
  TempDir home;
  const auto entry = home.path() / "config" / "autostart" / "com.example.app.desktop";
  XdgAutostart service(entry, "/opt/My Apps/tavrin", "Tavrin");

  // Compared with false rather than negated, since the result can also hold an error; a missing
  // entry must be a plain false.
  EXPECT_EQ(service.is_enabled(), false);
  EXPECT_TRUE(service.disable());  // nothing to remove
  ASSERT_TRUE(service.enable());
  EXPECT_EQ(service.is_enabled(), true);
  EXPECT_EQ(read_text(entry), autostart_entry_text("/opt/My Apps/tavrin", "Tavrin"));
  struct stat st {};
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  // The mask leaves the permission bits alone, as st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_TRUE(service.enable());  // again: same single entry
  // A leftover temporary file beside the entry would raise this count too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);
  ASSERT_TRUE(service.disable());
  EXPECT_EQ(service.is_enabled(), false);
  EXPECT_FALSE(std::filesystem::exists(entry));

  // Switched off by the desktop's own settings.
  for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    // The unnamed stream truncates the file and closes at the end of the statement, so the text is
    // on disk before is_enabled reads it.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=x\n" << line << "\n";
    EXPECT_EQ(service.is_enabled(), false) << line;
  }
  // Hidden counts only inside the Desktop Entry group; here it sits in another one.
  std::ofstream(entry) << "[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n";
  EXPECT_EQ(service.is_enabled(), true);
}

TEST(Autostart, FailuresCarryThePathAndTheSystemText) {
  TempDir home;
  // A regular file in a folder's place makes creating or looking up anything below it fail with
  // ENOTDIR, even for root.
  std::ofstream(home.file("config")) << "a file where the config folder should be";
  XdgAutostart service(home.path() / "config" / "autostart" / "id.desktop", "/bin/t", "T");
  auto enabled = service.enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().message.find("/config/autostart"), std::string::npos)
      << enabled.error().message;
  EXPECT_NE(enabled.error().message.find(": Not a directory"), std::string::npos)
      << enabled.error().message;
  // Unlike a missing entry, which is false, a path that cannot be examined is an error.
  auto checked = service.is_enabled();
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().message.find("Not a directory"), std::string::npos);
}

}  // namespace
}  // namespace journaling_app::host
