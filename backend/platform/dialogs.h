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
// runs the dialog on the main thread. nullopt means the dialog was cancelled. No title is set.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A file's path as UTF-8 text (invalid sequences replaced by U+FFFD); the toolkit's starting
  // folder.
  virtual std::optional<std::string> save_file(const std::optional<FileFilter>& filter,
                                               const std::string& suggested_name) = 0;
  virtual std::optional<std::string> open_file(const std::optional<FileFilter>& filter) = 0;
  // An existing folder, starting at the process's current directory. The path comes back as the
  // file system's bytes, which need not be UTF-8: the caller decides what to do with such a path.
  virtual std::optional<std::string> pick_folder() = 0;
  // A Yes/No message box at the default (informational) level: true only for Yes.
  virtual bool confirm(const std::string& title, const std::string& message) = 0;
  // A message box at the error level with one button; returns once it is closed.
  virtual void show_error(const std::string& title, const std::string& message) = 0;
};

}  // namespace journaling_app::platform
