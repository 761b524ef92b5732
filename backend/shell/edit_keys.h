#pragma once

#include <webkit2/webkit2.h>

namespace journaling_app::shell {

// Gives the page's text fields the undo and redo keys of host::edit_command_for. Only keys the page
// leaves alone reach them, so a page handler that prevents a key's default keeps the key.
void bind_edit_keys(WebKitWebView* view);

}  // namespace journaling_app::shell
