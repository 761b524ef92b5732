/*
 * Shows GTK file choosers and message boxes for callers on any thread. The file methods share
 * choose, which varies by action, and the message methods share run_message_box. Both go through
 * run_on_main, so a worker blocks until the user answers while GTK is used on the main thread. The
 * parent is read there as the dialog is built, so a window destroyed earlier reads as null and the
 * dialog opens without a parent.
 */
#include "shell/dialogs.h"

#include "shell/main_loop.h"
#include "util/utf8.h"

namespace journaling_app::shell {

void GtkDialogs::attach(GtkWindow* parent) {
  // exchange returns the previous parent, so attaching the same window twice in a row connects the
  // handler once, and attaching null just clears. The handler holds a raw pointer to this object,
  // which must therefore outlive the window.
  if (parent_.exchange(parent) == parent || parent == nullptr) return;
  g_signal_connect(parent, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<GtkDialogs*>(self)->parent_ = nullptr;
                   }),
                   this);
}

std::optional<std::string> GtkDialogs::choose(GtkFileChooserAction action,
                                              const std::optional<platform::FileFilter>& filter,
                                              const std::string& suggested_name) {
  // Capturing by reference works because run_on_main returns only after the body has finished.
  return run_on_main([&]() -> std::optional<std::string> {
    // No title; files start at the toolkit's default folder, folders at the current one.
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, parent_.load(), action, nullptr, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    if (filter) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter->name.c_str());
      // "tavrin.enc" becomes the pattern "*.tavrin.enc".
      for (const auto& extension : filter->extensions)
        gtk_file_filter_add_pattern(f, ("*." + extension).c_str());
      gtk_file_chooser_add_filter(files, f);  // takes the floating reference
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
      gchar* here = g_get_current_dir();
      gtk_file_chooser_set_current_folder(files, here);
      g_free(here);
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
      gtk_file_chooser_set_current_name(files, suggested_name.c_str());
    }
    std::optional<std::string> chosen;
    // Runs a nested main loop, so posted tasks still run while the dialog is open. Any response
    // but accept leaves the result empty.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      // A choice without a local path gives null and reads as a cancel.
      if (gchar* name = gtk_file_chooser_get_filename(files)) {
        chosen = name;
        g_free(name);
      }
    }
    // A native chooser is not a widget: the reference from its creation is ours to drop.
    g_object_unref(chooser);
    return chosen;
  });
}

namespace {

// File names are bytes; the file dialogs answer text.
std::optional<std::string> as_text(std::optional<std::string> path) {
  if (path) *path = util::utf8_lossy(*path);
  return path;
}

}  // namespace

std::optional<std::string> GtkDialogs::save_file(const std::optional<platform::FileFilter>& filter,
                                                 const std::string& suggested_name) {
  return as_text(choose(GTK_FILE_CHOOSER_ACTION_SAVE, filter, suggested_name));
}

std::optional<std::string> GtkDialogs::open_file(
    const std::optional<platform::FileFilter>& filter) {
  return as_text(choose(GTK_FILE_CHOOSER_ACTION_OPEN, filter, ""));
}

std::optional<std::string> GtkDialogs::pick_folder() {
  // Skips as_text, since replacing invalid bytes could yield a path that no longer names the
  // chosen folder.
  return choose(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, std::nullopt, "");
}

namespace {

// Runs a message box modal to `parent` and answers its response.
gint run_message_box(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                     const std::string& title, const std::string& message) {
  // The message is an argument to "%s", so a percent sign in it is shown as it stands.
  GtkWidget* box = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      buttons, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

}  // namespace

bool GtkDialogs::confirm(const std::string& title, const std::string& message) {
  return run_on_main([&] {
    // Closing the box without a button gives another response, which counts as No.
    return run_message_box(parent_.load(), GTK_MESSAGE_INFO, GTK_BUTTONS_YES_NO, title, message) ==
           GTK_RESPONSE_YES;
  });
}

void GtkDialogs::show_error(const std::string& title, const std::string& message) {
  run_on_main(
      [&] { run_message_box(parent_.load(), GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, title, message); });
}

}  // namespace journaling_app::shell
