/*
 * Declares in one table which commands can be called, which arguments each takes, what it needs
 * besides them, how it answers and which function does the work. A Dispatcher given this table
 * finds a row by its exact name, checks the arguments and managed state against it, and then runs
 * the body on a worker. What a body may assume about its arguments therefore rests on its row, so
 * the two have to change together. The answer kind also decides how a throwing body is reported:
 * Envelope resolves with an error envelope, Raw and Own reject.
 */
#include "ai/ai_commands.h"
#include "auth/auth_commands.h"
#include "cloudkit/cloudkit_commands.h"
#include "db/backup_commands.h"
#include "db/db_commands.h"
#include "host/host_commands.h"
#include "ipc/dispatcher.h"
#include "sync/sync_commands.h"

namespace journaling_app::ipc {

namespace {

using enum ArgType;
using A = AnswerKind;
using G = Given;
namespace c = commands;

constexpr bool kOptional = true;

// Builds the table on the first call; the language makes threads that arrive together wait for
// that one construction. Rows own vectors and std::function objects, so they are made at run time.
// Being const, the vector never reallocates: spans handed out stay valid, and so do the row
// pointers a Dispatcher carries into its queued tasks.
const std::vector<CommandSpec>& table() {
  static const std::vector<CommandSpec> kTable = {
      // Journal store
      {"entries_upsert",
       {{"date", Text},
        {"gratitudes", TextList, kOptional},
        {"memory", Text, kOptional},
        {"accomplishments", TextList, kOptional},
        {"journal", Text, kOptional}},
       G::DbPath,
       A::Envelope,
       c::entries_upsert},
      {"entries_get_by_date", {{"date", Text}}, G::DbPath, A::Envelope, c::entries_get_by_date},
      {"calendar_get_month_summary",
       {{"month", Text}},
       G::DbPath,
       A::Envelope,
       c::calendar_get_month_summary},
      {"entries_get_all_for_search", {}, G::DbPath, A::Envelope, c::entries_get_all_for_search},
      {"entries_get_by_date_range",
       {{"startDate", Text}, {"endDate", Text}},
       G::DbPath,
       A::Envelope,
       c::entries_get_by_date_range},
      {"todos_create", {{"date", Text}, {"title", Text}}, G::DbPath, A::Envelope, c::todos_create},
      {"todos_update",
       {{"id", Text},
        {"title", Text, kOptional},
        {"completed", Boolean, kOptional},
        {"date", Text, kOptional}},
       G::DbPath,
       A::Envelope,
       c::todos_update},
      {"todos_delete", {{"id", Text}}, G::DbPath, A::Envelope, c::todos_delete},
      {"todos_get_by_date", {{"date", Text}}, G::DbPath, A::Envelope, c::todos_get_by_date},
      {"todos_get_all_uncompleted", {}, G::DbPath, A::Envelope, c::todos_get_all_uncompleted},
      {"get_feedback_state", {}, G::DbPath, A::Envelope, c::get_feedback_state},
      {"set_feedback_state",
       {{"firstUseDate", Text, kOptional},
        {"hasPrompted", Boolean, kOptional},
        {"hasResponded", Boolean, kOptional}},
       G::DbPath,
       A::Envelope,
       c::set_feedback_state},
      {"database_export", {}, G::DbPath, A::Envelope, c::database_export},
      {"database_export_encrypted",
       {{"passphrase", Text}},
       G::DbPath,
       A::Envelope,
       c::database_export_encrypted},
      {"database_import", {}, G::DbPath, A::Envelope, c::database_import},
      {"database_import_encrypted",
       {{"passphrase", Text}},
       G::DbPath,
       A::Envelope,
       c::database_import_encrypted},
      {"database_import_from_path",
       {{"filePath", Text}},
       G::DbPath,
       A::Envelope,
       c::database_import_from_path},

      // Desktop host
      {"focus_window", {}, G::App, A::Envelope, c::focus_window},
      {"toggle_window_visibility", {}, G::App, A::Envelope, c::toggle_window_visibility},
      {"set_autostart_enabled",
       {{"enabled", Boolean}},
       G::App,
       A::Envelope,
       c::set_autostart_enabled},
      {"get_autostart_enabled", {}, G::App, A::Envelope, c::get_autostart_enabled},
      {"open_url", {{"url", Text}}, G::Nothing, A::Own, c::open_url},
      {"register_global_shortcut",
       {{"shortcut", Text}},
       G::App,
       A::Envelope,
       c::register_global_shortcut},
      {"unregister_global_shortcut", {}, G::App, A::Envelope, c::unregister_global_shortcut},
      {"trigger_quick_journal_access", {}, G::App, A::Envelope, c::trigger_quick_journal_access},
      {"auth_check_configured", {}, G::Nothing, A::Envelope, c::auth_check_configured},
      {"auth_setup", {{"passphrase", Text}}, G::AppState, A::Envelope, c::auth_setup},
      {"auth_unlock", {}, G::Nothing, A::Envelope, c::auth_unlock},
      {"auth_lock", {}, G::Nothing, A::Envelope, c::auth_lock},

      // Cloud record store
      {"cloudkit_ensure_target",
       {{"target", CloudTarget}},
       G::Nothing,
       A::Raw,
       c::cloudkit_ensure_target},
      {"cloudkit_list_artifacts",
       {{"target", CloudTarget}},
       G::Nothing,
       A::Raw,
       c::cloudkit_list_artifacts},
      {"cloudkit_read_artifact",
       {{"target", CloudTarget}, {"artifactId", Text}},
       G::Nothing,
       A::Raw,
       c::cloudkit_read_artifact},
      {"cloudkit_write_artifact",
       {{"target", CloudTarget}, {"payload", Bytes}, {"metadata", CloudMetadata}},
       G::Nothing,
       A::Raw,
       c::cloudkit_write_artifact},
      {"cloudkit_delete_artifacts",
       {{"target", CloudTarget}, {"artifactIds", TextList}},
       G::Nothing,
       A::Raw,
       c::cloudkit_delete_artifacts},
      {"cloudkit_mark_processed",
       {{"target", CloudTarget}, {"artifact", CloudArtifact}, {"options", CloudOptions, kOptional}},
       G::Nothing,
       A::Raw,
       c::cloudkit_mark_processed},

      // Sync engine
      {"get_changes_from_database",
       {{"sinceTimestamp", Text, kOptional}},
       G::AppState,
       A::Raw,
       c::get_changes_from_database},
      {"apply_changes_to_database",
       {{"changes", Any}},
       G::AppState,
       A::Raw,
       c::apply_changes_to_database},
      {"get_last_sync_time", {{"deviceId", Text}}, G::AppState, A::Raw, c::get_last_sync_time},
      {"update_last_sync_time",
       {{"deviceId", Text}, {"timestamp", Text}},
       G::AppState,
       A::Raw,
       c::update_last_sync_time},
      {"clear_sync_metadata", {}, G::AppState, A::Raw, c::clear_sync_metadata},
      {"load_sync_config", {}, G::AppState, A::Raw, c::load_sync_config},
      {"save_sync_config", {{"config", Any}}, G::AppState, A::Raw, c::save_sync_config},
      {"delete_sync_config", {}, G::AppState, A::Raw, c::delete_sync_config},
      {"derive_key", {{"passphrase", Text}, {"salt", Text}}, G::Nothing, A::Raw, c::derive_key},
      {"encrypt_data", {{"data", Bytes}, {"key", Bytes}}, G::Nothing, A::Raw, c::encrypt_data},
      {"decrypt_data",
       {{"encryptedData", Bytes}, {"key", Bytes}},
       G::Nothing,
       A::Raw,
       c::decrypt_data},
      {"read_sync_files", {{"syncFolderPath", Text}}, G::Nothing, A::Raw, c::read_sync_files},
      {"read_sync_file", {{"filePath", Text}}, G::Nothing, A::Raw, c::read_sync_file},
      {"write_sync_file",
       {{"filePath", Text}, {"data", Bytes}},
       G::Nothing,
       A::Raw,
       c::write_sync_file},
      {"delete_sync_files", {{"syncFolderPath", Text}}, G::Nothing, A::Raw, c::delete_sync_files},
      {"open_folder_dialog", {}, G::Nothing, A::Own, c::open_folder_dialog},
      {"sync_setup", {{"passphrase", Text}}, G::AppState, A::Envelope, c::sync_setup},
      {"sync_export",
       {{"passphrase", Text}, {"syncFolderPath", Text}},
       G::AppState,
       A::Envelope,
       c::sync_export},
      {"sync_import",
       {{"passphrase", Text}, {"syncFolderPath", Text}},
       G::AppState,
       A::Envelope,
       c::sync_import},
      {"sync_reset",
       {{"syncFolderPath", Text, kOptional}},
       G::AppState,
       A::Envelope,
       c::sync_reset},

      // AI writing assistant
      {"ai_save_api_key", {{"apiKey", Text}}, G::Nothing, A::Envelope, c::ai_save_api_key},
      {"ai_clear_api_key", {}, G::Nothing, A::Envelope, c::ai_clear_api_key},
      {"ai_key_status", {}, G::Nothing, A::Envelope, c::ai_key_status},
      {"ai_execute_prompt",
       {{"prompt", Text}, {"provider", Text}, {"baseUrl", Text, kOptional}, {"model", Text}},
       G::Nothing,
       A::Envelope,
       c::ai_execute_prompt},
  };
  return kTable;
}

}  // namespace

// Returns a view, not a copy. Dispatcher stores the span itself and keeps no rows of its own, so
// the rows need the static storage that table() gives them.
std::span<const CommandSpec> command_table() {
  return table();
}

}  // namespace journaling_app::ipc
