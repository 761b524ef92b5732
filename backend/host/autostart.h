#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart.h"
#include "util/result.h"

namespace journaling_app::host {

// The argument a start at login passes; the program ignores it.
inline constexpr std::string_view kHiddenArgument = "--hidden";

// Launch at login through an XDG autostart entry, `<config home>/autostart/<identifier>.desktop`,
// that starts the program with "--hidden".
class XdgAutostart : public platform::Autostart {
 public:
  XdgAutostart(std::filesystem::path entry_file, std::string program_path, std::string name);

  Result<void> enable() override;
  Result<void> disable() override;
  // True while the entry exists and the desktop has not switched it off (Hidden=true, or GNOME's
  // X-GNOME-Autostart-enabled=false).
  Result<bool> is_enabled() override;

 private:
  std::filesystem::path entry_file_;
  std::string program_path_;
  std::string name_;
};

// `$XDG_CONFIG_HOME/autostart/<identifier>.desktop`, or under `~/.config` when that is unset or
// not absolute; an error when neither is known.
Result<std::filesystem::path> autostart_entry_path(
    const std::optional<std::string>& xdg_config_home, const std::optional<std::string>& home,
    std::string_view identifier);

// The entry's text.
std::string autostart_entry_text(std::string_view program_path, std::string_view name);

}  // namespace journaling_app::host
