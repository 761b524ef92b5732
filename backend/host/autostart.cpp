/*
 * Turns launch at login into one desktop entry file and answers whether that file is in force. The
 * path and text builders depend only on their arguments, and the class holds just the file's path,
 * the program and its name, so the changing state lives on disk. Enabling rewrites the whole file,
 * disabling deletes it, and the status query reads it again on each call, which picks up edits
 * made by the desktop in between. File failures carry the path and the system's error code.
 */
#include "host/autostart.h"

#include <sstream>
#include <system_error>

#include "util/file.h"
#include "util/utf8.h"

namespace journaling_app::host {

namespace {

namespace fs = std::filesystem;

// Characters that make an Exec argument need double quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// A string value of a desktop entry: backslash, newline, tab and carriage return escaped.
std::string escape_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  // A leading space would be dropped by readers.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Carriage return is cut only at the end, so lines ending in CR LF compare equal to plain ones.
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

std::unexpected<Error> file_error(const fs::path& path, int err) {
  return fail(path.string() + ": " + std::generic_category().message(err), err);
}

// One argument of an Exec line, quoted where the Desktop Entry rules require it.
std::string desktop_exec_argument(std::string_view argument) {
  std::string out;
  // An empty argument is quoted too, since without the quotes it would vanish from the command
  // line.
  const bool quote =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  for (char c : argument) {
    // These four need a backslash only between the quotes; each of them is in kReserved, so its
    // presence alone already turns quoting on.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';  // a literal percent sign, not a field code
  }
  return quote ? "\"" + out + "\"" : out;
}

}  // namespace

std::string autostart_entry_text(std::string_view program_path, std::string_view name) {
  // Two escapings stack here, argument quoting first and then the string value's: a program at
  // /opt/a$b becomes "/opt/a\$b" and stands in the file as "/opt/a\\$b".
  const std::string exec =
      desktop_exec_argument(program_path) + " " + desktop_exec_argument(kHiddenArgument);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         escape_value(name) +
         "\n"
         "Exec=" +
         escape_value(exec) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Result<fs::path> autostart_entry_path(const std::optional<std::string>& xdg_config_home,
                                      const std::optional<std::string>& home,
                                      std::string_view identifier) {
  fs::path base;
  // An empty variable is not absolute either, so it falls through to HOME.
  if (xdg_config_home && fs::path(*xdg_config_home).is_absolute())
    base = *xdg_config_home;
  else if (home && !home->empty())
    base = fs::path(*home) / ".config";
  else
    return fail("neither XDG_CONFIG_HOME nor HOME is set");
  return base / "autostart" / (std::string(identifier) + ".desktop");
}

XdgAutostart::XdgAutostart(fs::path entry_file, std::string program_path, std::string name)
    : entry_file_(std::move(entry_file)),
      program_path_(std::move(program_path)),
      name_(std::move(name)) {}

Result<void> XdgAutostart::enable() {
  // Checked before any disk access, so a path the entry cannot hold leaves an existing entry as it
  // was.
  if (!util::is_valid_utf8(program_path_))
    return fail("the program's path is not valid UTF-8: " + util::utf8_lossy(program_path_));
  std::error_code ec;
  fs::create_directories(entry_file_.parent_path(), ec);
  if (ec) return file_error(entry_file_.parent_path(), ec.value());
  const std::string text = autostart_entry_text(program_path_, name_);
  auto written = util::write_file_atomic(
      entry_file_.string(),
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0644);
  if (!written) return file_error(entry_file_, written.error().code);
  return ok();
}

Result<void> XdgAutostart::disable() {
  std::error_code ec;
  fs::remove(entry_file_, ec);  // an absent entry is already disabled
  if (ec) return file_error(entry_file_, ec.value());
  return ok();
}

Result<bool> XdgAutostart::is_enabled() {
  auto bytes = util::read_file(entry_file_.string());
  if (!bytes) {
    // No file means not enabled; other read failures are reported, because they leave the status
    // unknown.
    if (bytes.error().code == ENOENT) return false;
    return file_error(entry_file_, bytes.error().code);
  }
  std::istringstream lines(std::string(bytes->begin(), bytes->end()));
  bool in_entry = false;
  for (std::string line; std::getline(lines, line);) {
    line = trim(line);
    if (line.starts_with('[')) {
      // Keys count only inside the main group, so a Hidden=true under another header such as
      // [Desktop Action x] has no effect.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!in_entry || eq == std::string::npos) continue;
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false"))
      return false;
  }
  return true;
}

}  // namespace journaling_app::host
