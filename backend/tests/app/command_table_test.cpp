#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/command_table.h"
#include "support/recording_resolver.h"

namespace journaling_app::app {
namespace {

using testing::CommandRunner;

TEST(CommandTable, HasEveryCommandOnce) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(command_table().size(), 59u);
  EXPECT_EQ(names.size(), 59u);
  for (auto n :
       {"entries_upsert", "database_import_from_path", "trigger_quick_journal_access", "auth_lock",
        "cloudkit_mark_processed", "sync_reset", "open_folder_dialog", "ai_execute_prompt"})
    EXPECT_TRUE(names.contains(n)) << n;
}

TEST(CommandTable, RejectsWrongTypesWithTheModulesChecks) {
  CommandRunner runner(command_table(),
                       ManagedState{"/tmp/x.sqlite", AppState{"/tmp/x.sqlite", "/tmp"}});
  auto r = runner.call("set_autostart_enabled", {{"enabled", "true"}});
  EXPECT_FALSE(r->resolved());
  EXPECT_NE(r->text().find("enabled"), std::string::npos);
  EXPECT_NE(r->text().find("set_autostart_enabled"), std::string::npos);

  r = runner.call("cloudkit_list_artifacts", {{"target", {{"kind", "cloudkit"}}}});
  EXPECT_FALSE(r->resolved());
  EXPECT_NE(r->text().find("identifier"), std::string::npos) << r->text();
}

}  // namespace
}  // namespace journaling_app::app
