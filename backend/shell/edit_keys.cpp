#include "shell/edit_keys.h"

#include "host/edit_keys.h"

namespace journaling_app::shell {

namespace {

host::KeyPress key_press_of(const GdkEventKey* event) {
  constexpr guint kControl = GDK_CONTROL_MASK;
  constexpr guint kShift = GDK_SHIFT_MASK;
  const guint modifiers = event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
  const guint key = gdk_keyval_to_lower(event->keyval);
  return host::KeyPress{
      .letter =
          key >= GDK_KEY_a && key <= GDK_KEY_z ? static_cast<char>('a' + (key - GDK_KEY_a)) : '\0',
      .control = (modifiers & kControl) != 0,
      .shift = (modifiers & kShift) != 0,
      .other_modifier = (modifiers & ~(kControl | kShift)) != 0,
  };
}

gboolean on_unhandled_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const char* command = nullptr;
  switch (host::edit_command_for(key_press_of(event))) {
    case host::EditCommand::Undo:
      command = WEBKIT_EDITING_COMMAND_UNDO;
      break;
    case host::EditCommand::Redo:
      command = WEBKIT_EDITING_COMMAND_REDO;
      break;
    case host::EditCommand::None:
      return FALSE;
  }
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(widget), command);
  return TRUE;
}

}  // namespace

void bind_edit_keys(WebKitWebView* view) {
  // The web view first hands each key to the page and stops the signal there; a key the page did
  // not handle comes back through the view's default handler, and only then to this one.
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key), nullptr);
}

}  // namespace journaling_app::shell
