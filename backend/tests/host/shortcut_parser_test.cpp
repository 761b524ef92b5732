/*
 * Feeds shortcut texts to parse_shortcut_string and checks either the modifier set and key name or
 * the exact error message. The accepted cases show that order, letter case, surrounding white
 * space and repeated modifiers make no difference. The rejected ones show which error wins when a
 * text has more than one thing wrong with it.
 */
#include <gtest/gtest.h>

#include "host/shortcut.h"

namespace journaling_app {
namespace {

TEST(ShortcutParser, AcceptsModifiersInAnyOrderAndOneKey) {
  // Key names come out in one fixed form whatever was typed, such as "KeyJ" for j and "Digit0" for
  // 0. CmdOrCtrl can only be settled once the whole text is read, since a named Control may follow
  // it, as in "Ctrl+T+CmdOrCtrl".
  const struct {
    const char* text;
    ParsedShortcut parsed;
  } cases[] = {
      {"Cmd+Shift+J", {kCommand | kShift, "KeyJ"}},
      {" Cmd + Shift + j ", {kCommand | kShift, "KeyJ"}},
      {"cMD+sHIFT+J", {kCommand | kShift, "KeyJ"}},
      {"J", {0, "KeyJ"}},
      {"J+Shift+Cmd", {kCommand | kShift, "KeyJ"}},
      {"Shift+J+Cmd", {kCommand | kShift, "KeyJ"}},
      {"Ctrl+Control+ctrl+T", {kControl, "KeyT"}},
      {"Command+Meta+Cmd+T", {kCommand, "KeyT"}},
      {"Option+Alt+0", {kAlt, "Digit0"}},
      {"Super+Ctrl+Alt+T", {kCommand | kControl | kAlt, "KeyT"}},
      // "CmdOrCtrl" is Control; beside a named Control it is Super, so the default chord keeps
      // its four keys and is not the desktop's terminal key Ctrl+Alt+T.
      {"CmdOrCtrl+Shift+J", {kControl | kShift, "KeyJ"}},
      {"CommandOrControl+9", {kControl, "Digit9"}},
      {"CmdOrCtrl+Alt+Ctrl+T", {kCommand | kAlt | kControl, "KeyT"}},
      {"Ctrl+T+CmdOrCtrl", {kCommand | kControl, "KeyT"}},
      {"CmdOrCtrl+Cmd+T", {kCommand | kControl, "KeyT"}},
      {"CmdOrCtrl+CommandOrControl+T", {kControl, "KeyT"}},
      {"\xC2\xA0Shift\xE3\x80\x80+\tF12\n", {kShift, "F12"}},  // Unicode white space trimmed
      {"f1", {0, "F1"}},
      {"Ctrl+Tab", {kControl, "Tab"}},
      {"Ctrl+SPACE", {kControl, "Space"}},
      {"Alt+Enter", {kAlt, "Enter"}},
      {"Shift+Escape", {kShift, "Escape"}},
      {"Ctrl+Backspace", {kControl, "Backspace"}},
      {"a", {0, "KeyA"}},
      {"z", {0, "KeyZ"}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut_string(c.text);
    // Stops the test on an error, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.parsed) << c.text;
  }
}

TEST(ShortcutParser, RejectsWithTheParsersMessages) {
  // A part left empty by a plus sign is a key without a name, hence the messages with nothing
  // after the colon. In "A+" a key was already found, so the empty part counts as a second one.
  // Unknown names are reported in lower case.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Empty shortcut string"},
      {"Cmd+Shift", "No key code specified"},
      {"Cmd+A+B", "Multiple key codes specified"},
      {"Cmd+A+Nonsense", "Multiple key codes specified"},  // the second key is not looked at
      {"A+", "Multiple key codes specified"},
      {"Cmd+", "Unsupported key: "},
      {"+J", "Unsupported key: "},
      {" ", "Unsupported key: "},
      {"Cmd+Up", "Unsupported key: up"},
      {"Cmd+\xE2\x86\x91", "Unsupported key: \xE2\x86\x91"},
      {"Ctrl+F13", "Unsupported key: f13"},
      {"Ctrl+F0", "Unsupported key: f0"},
      {"Hyper+J", "Unsupported key: hyper"},
      {"CmdOrCtrl", "No key code specified"},
      {"Ctrl+Plus", "Unsupported key: plus"},
      {"Ctrl++", "Unsupported key: "},
      {"Ctrl+AB", "Unsupported key: ab"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut_string(c.text);
    // Reading error() needs a failed result, so a text that parses must end the test here.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace journaling_app
