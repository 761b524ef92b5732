/*
 * Pins down which key presses count as undo or redo: just Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, while a
 * further modifier on them gives None.
 */
#include <gtest/gtest.h>

#include "host/edit_keys.h"

namespace journaling_app::host {
namespace {

TEST(EditKeys, ControlZUndoesAndControlShiftZOrControlYRedo) {
  using enum EditCommand;
  // Fields left out keep their defaults, so a case names only what is held down; the last one has
  // no letter.
  const struct {
    KeyPress press;
    EditCommand expected;
  } cases[] = {
      {{.letter = 'z', .control = true}, Undo},
      {{.letter = 'z', .control = true, .shift = true}, Redo},
      {{.letter = 'y', .control = true}, Redo},
      {{.letter = 'y', .control = true, .shift = true}, None},
      {{.letter = 'z'}, None},
      {{.letter = 'z', .shift = true}, None},
      {{.letter = 'z', .control = true, .other_modifier = true}, None},
      {{.letter = 'x', .control = true}, None},
      {{.control = true}, None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_command_for(c.press), c.expected)
        << c.press.letter << " control " << c.press.control << " shift " << c.press.shift
        << " other " << c.press.other_modifier;
  }
}

}  // namespace
}  // namespace journaling_app::host
