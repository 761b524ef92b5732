// Scripted answers for the native dialogs: end-to-end test builds only.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "shell/dialogs.h"
#include "util/file.h"
#include "util/json.h"

namespace journaling_app::shell {

namespace {

// Each call becomes one JSON line in the log beside the script, and its answer is the script's
// member named after the kind. With {"save": "/tmp/a", "confirm": true}, save_file returns /tmp/a,
// confirm returns true, and open_file returns nothing, as if cancelled.
class ScriptedDialogs : public platform::Dialogs {
 public:
  explicit ScriptedDialogs(std::string path) : path_(std::move(path)) {}

  std::optional<std::string> save_file(const std::optional<platform::FileFilter>& filter,
                                       const std::string& suggested_name) override {
    return path_answer("save",
                       {{"filter", filter_json(filter)}, {"suggestedName", suggested_name}});
  }
  std::optional<std::string> open_file(const std::optional<platform::FileFilter>& filter) override {
    return path_answer("open", {{"filter", filter_json(filter)}});
  }
  std::optional<std::string> pick_folder() override { return path_answer("folder", {}); }
  bool confirm(const std::string& title, const std::string& message) override {
    const util::Json answer = take("confirm", {{"title", title}, {"message", message}});
    // Only a JSON true confirms; a missing answer or the string "true" counts as no.
    return answer.is_boolean() && answer.get<bool>();
  }
  void show_error(const std::string& title, const std::string& message) override {
    // Called for its log line alone; the answer is dropped.
    take("error", {{"title", title}, {"message", message}});
  }

 private:
  static util::Json filter_json(const std::optional<platform::FileFilter>& filter) {
    if (!filter) return nullptr;
    return {{"name", filter->name}, {"extensions", filter->extensions}};
  }

  std::optional<std::string> path_answer(const char* kind, util::Json request) {
    const util::Json answer = take(kind, std::move(request));
    // Null, or a value of another type, reads as a cancelled dialog.
    if (!answer.is_string()) return std::nullopt;
    return answer.get<std::string>();
  }

  // Logs the request and reads its answer from the file as it is now.
  util::Json take(const char* kind, util::Json request) {
    // Keeps concurrent dialogs from mixing their log lines.
    std::lock_guard lock(mutex_);
    request["kind"] = kind;
    // A log that cannot be opened is skipped and the answer is still given.
    if (std::FILE* log = std::fopen((path_ + ".log").c_str(), "a")) {
      std::fputs((util::dump(request) + "\n").c_str(), log);
      std::fclose(log);
    }
    auto bytes = util::read_file(path_);
    if (!bytes) return nullptr;
    auto answers =
        util::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // Bad JSON, a non-object or an absent kind gives null, like an unreadable file.
    if (!answers || !answers->is_object() || !answers->contains(kind)) return nullptr;
    return (*answers)[kind];
  }

  std::string path_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<platform::Dialogs> scripted_dialogs_from_env() {
  const char* path = std::getenv("TAVRIN_E2E_DIALOGS");
  // An empty variable counts as unset; the null result leaves the GTK dialogs in place.
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<ScriptedDialogs>(path);
}

}  // namespace journaling_app::shell
