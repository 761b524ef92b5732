#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace journaling_app::testing {

// Native dialogs that answer what the test set and record what was asked.
class FakeDialogs : public platform::Dialogs {
 public:
  struct Request {
    std::string kind;  // "save", "open", "folder", "confirm", "error"
    std::optional<platform::FileFilter> filter;
    std::string suggested_name;
    std::string title;
    std::string message;
  };

  // The answers; nullopt is a cancelled dialog.
  std::optional<std::string> save_answer;
  std::optional<std::string> open_answer;
  std::optional<std::string> folder_answer;
  bool confirm_answer = true;

  std::optional<std::string> save_file(const std::optional<platform::FileFilter>& filter,
                                       const std::string& suggested_name) override;
  std::optional<std::string> open_file(const std::optional<platform::FileFilter>& filter) override;
  std::optional<std::string> pick_folder() override;
  bool confirm(const std::string& title, const std::string& message) override;
  void show_error(const std::string& title, const std::string& message) override;

  std::vector<Request> requests() const;
  std::vector<std::string> kinds() const;  // the kinds of the requests, in order

 private:
  void record(Request request);

  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace journaling_app::testing
