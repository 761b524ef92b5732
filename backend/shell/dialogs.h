#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

#include "platform/dialogs.h"

namespace journaling_app::shell {

// GTK file choosers and message boxes. Each call runs its dialog on the main loop, modal to the
// main window when there is one, while the calling worker waits for the answer.
class GtkDialogs : public platform::Dialogs {
 public:
  // Set on the main thread once the main window exists; cleared when it is destroyed.
  void attach(GtkWindow* parent);

  std::optional<std::string> save_file(const std::optional<platform::FileFilter>& filter,
                                       const std::string& suggested_name) override;
  std::optional<std::string> open_file(const std::optional<platform::FileFilter>& filter) override;
  std::optional<std::string> pick_folder() override;
  bool confirm(const std::string& title, const std::string& message) override;
  void show_error(const std::string& title, const std::string& message) override;

 private:
  std::optional<std::string> choose(GtkFileChooserAction action,
                                    const std::optional<platform::FileFilter>& filter,
                                    const std::string& suggested_name);

  std::atomic<GtkWindow*> parent_{nullptr};
};

#ifdef TAVRIN_E2E
// Answers read from the JSON file named by TAVRIN_E2E_DIALOGS instead of showing anything, so the
// end-to-end tests can drive the dialogs: {"save": path|null, "open": path|null, "folder":
// path|null, "confirm": true|false}, read afresh at every request (a missing key answers as a
// cancel; an error box needs no answer). Each request is appended as one JSON line to the same path
// with ".log" added. Null when the variable is not set.
std::unique_ptr<platform::Dialogs> scripted_dialogs_from_env();
#endif

}  // namespace journaling_app::shell
