/*
 * Stands in for native dialogs: each call files a Request under the mutex and, where a result is
 * due, returns the one the test set, so nothing waits for a user. The lock covers the request list
 * alone; the answers are read without it, so they must be set before another thread can ask.
 */
#include "support/fake_dialogs.h"

namespace journaling_app::testing {

void FakeDialogs::record(Request request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::optional<std::string> FakeDialogs::save_file(const std::optional<platform::FileFilter>& filter,
                                                  const std::string& suggested_name) {
  record({"save", filter, suggested_name, "", ""});
  return save_answer;
}

std::optional<std::string> FakeDialogs::open_file(
    const std::optional<platform::FileFilter>& filter) {
  record({"open", filter, "", "", ""});
  return open_answer;
}

std::optional<std::string> FakeDialogs::pick_folder() {
  record({"folder", std::nullopt, "", "", ""});
  return folder_answer;
}

bool FakeDialogs::confirm(const std::string& title, const std::string& message) {
  record({"confirm", std::nullopt, "", title, message});
  return confirm_answer;
}

void FakeDialogs::show_error(const std::string& title, const std::string& message) {
  record({"error", std::nullopt, "", title, message});
}

std::vector<FakeDialogs::Request> FakeDialogs::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeDialogs::kinds() const {
  std::vector<std::string> out;
  // requests() hands back a copy that lives for the whole loop, so the lock is already released
  // here.
  for (const auto& r : requests()) out.push_back(r.kind);
  return out;
}

}  // namespace journaling_app::testing
