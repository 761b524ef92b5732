#pragma once

namespace journaling_app::host {

// The web view binds no key to its text fields' undo and redo; the window gives them these.
enum class EditCommand { None, Undo, Redo };

struct KeyPress {
  char letter = 0;  // the key's lower-case Latin letter, 0 for any other key
  bool control = false;
  bool shift = false;
  bool other_modifier = false;  // Alt, Super or another modifier besides Control and Shift
};

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. Another modifier held makes it another key.
EditCommand edit_command_for(const KeyPress& press);

}  // namespace journaling_app::host
