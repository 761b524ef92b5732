/*
 * Maps a key press to undo or redo, or to None when Control is absent or another modifier is held.
 */
#include "host/edit_keys.h"

namespace journaling_app::host {

EditCommand edit_command_for(const KeyPress& press) {
  if (!press.control || press.other_modifier) return EditCommand::None;
  if (press.letter == 'z') return press.shift ? EditCommand::Redo : EditCommand::Undo;
  if (press.letter == 'y' && !press.shift) return EditCommand::Redo;
  return EditCommand::None;
}

}  // namespace journaling_app::host
