#pragma once

#include <string_view>

#include "platform/shortcut.h"
#include "util/result.h"

namespace journaling_app {

// Parts joined by "+", each trimmed and compared in lower case, in any order: modifier words
// ("cmd"/"command"/"meta"/"super" for the Super key, "ctrl"/"control", "alt"/"option", "shift",
// and "cmdorctrl"/"commandorcontrol": Control, or Super when Control is named too) and exactly one
// key word ("a"-"z", "0"-"9", "f1"-"f12", "tab", "space", "enter", "escape", "backspace"). The
// error is one of "Empty shortcut string", "Unsupported key: <part>", "Multiple key codes
// specified", "No key code specified".
Result<ParsedShortcut> parse_shortcut_string(std::string_view text);

}  // namespace journaling_app
