#pragma once

#include <optional>
#include <string>
#include <vector>

namespace journaling_app::platform {

struct FileFilter {
  std::string name;                     // "Tavrin Database"
  std::vector<std::string> extensions;  // without the leading dot: "tavrin", "tavrin.enc"
};

// Native dialogs. Each call blocks the calling worker until the user answers; the implementation
// runs the dialog on the main thread. Paths come back as UTF-8 text (invalid sequences replaced by
// U+FFFD); nullopt means the dialog was cancelled. No title or starting folder is set.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual std::optional<std::string> save_file(const std::optional<FileFilter>& filter,
                                               const std::string& suggested_name) = 0;
  virtual std::optional<std::string> open_file(const std::optional<FileFilter>& filter) = 0;
  virtual std::optional<std::string> pick_folder() = 0;
  // A Yes/No message box at the default (informational) level: true only for Yes.
  virtual bool confirm(const std::string& title, const std::string& message) = 0;
};

}  // namespace journaling_app::platform
