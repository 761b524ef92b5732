#include "host/shortcut.h"

#include <array>
#include <optional>

namespace journaling_app {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point at the start (or end) of `s` and its length in bytes; 0 when not well formed.
std::size_t decode_front(std::string_view s, char32_t& c) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || len > s.size()) return 0;
  c = len == 1 ? b0 : b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  return len;
}

std::size_t decode_back(std::string_view s, char32_t& c) {
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    const auto b = static_cast<unsigned char>(s[s.size() - len]);
    if ((b & 0xC0) == 0x80) continue;
    return decode_front(s.substr(s.size() - len), c) == len ? len : 0;
  }
  return 0;
}

// Trimmed of white space (Unicode's, as the parts may be typed with any) and lower-cased.
std::string normalise(std::string_view part) {
  char32_t c = 0;
  for (std::size_t n; (n = decode_front(part, c)) && is_white_space(c);) part.remove_prefix(n);
  for (std::size_t n; (n = decode_back(part, c)) && is_white_space(c);) part.remove_suffix(n);
  std::string out(part);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// "CmdOrCtrl" names no modifier of its own; it is decided once the whole text is read.
constexpr unsigned kCommandOrControl = 1u << 8;

std::optional<unsigned> modifier_of(std::string_view word) {
  if (word == "cmd" || word == "command" || word == "meta" || word == "super") return kCommand;
  if (word == "cmdorctrl" || word == "commandorcontrol") return kCommandOrControl;
  if (word == "ctrl" || word == "control") return kControl;
  if (word == "alt" || word == "option") return kAlt;
  if (word == "shift") return kShift;
  return std::nullopt;
}

std::optional<std::string> code_of(std::string_view word) {
  if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'z')
    return std::string("Key") + static_cast<char>(word[0] - 'a' + 'A');
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return "Digit" + std::string(word);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNamed = {{
      {"tab", "Tab"},
      {"space", "Space"},
      {"enter", "Enter"},
      {"escape", "Escape"},
      {"backspace", "Backspace"},
  }};
  for (const auto& [name, code] : kNamed)
    if (word == name) return std::string(code);
  for (int n = 1; n <= 12; ++n)
    if (word == "f" + std::to_string(n)) return "F" + std::to_string(n);
  return std::nullopt;
}

}  // namespace

Result<ParsedShortcut> parse_shortcut_string(std::string_view text) {
  if (text.empty()) return fail("Empty shortcut string");
  ParsedShortcut parsed;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string part =
        normalise(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
    if (auto modifier = modifier_of(part)) {
      parsed.modifiers |= *modifier;
    } else {
      if (have_key) return fail("Multiple key codes specified");
      auto code = code_of(part);
      if (!code) return fail("Unsupported key: " + part);
      parsed.code = std::move(*code);
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return fail("No key code specified");
  // Command has no key here, so "CmdOrCtrl" is Control, as on other desktops; beside a named Ctrl
  // it keeps the chord's four keys with Super, the key that stands where Command does.
  if (parsed.modifiers & kCommandOrControl)
    parsed.modifiers = (parsed.modifiers & ~kCommandOrControl) |
                       ((parsed.modifiers & kControl) ? kCommand : kControl);
  return parsed;
}

}  // namespace journaling_app
