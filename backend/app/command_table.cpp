/*
 * Joins the command rows of the program's areas into one table, built on the first call and shared
 * by later ones.
 */
#include "app/command_table.h"

#include <vector>

#include "ai/ai_commands.h"
#include "auth/auth_commands.h"
#include "cloudkit/cloudkit_commands.h"
#include "db/db_commands.h"
#include "host/host_commands.h"
#include "sync/sync_commands.h"

namespace journaling_app::app {

namespace {

std::vector<ipc::CommandSpec> join_rows() {
  std::vector<ipc::CommandSpec> table;
  // The rows are copied in this order, area by area; nothing here looks for duplicate names.
  for (auto rows : {commands::db_command_rows(), commands::host_command_rows(),
                    commands::auth_command_rows(), commands::cloudkit_command_rows(),
                    commands::sync_command_rows(), commands::ai_command_rows()})
    table.insert(table.end(), rows.begin(), rows.end());
  return table;
}

}  // namespace

std::span<const ipc::CommandSpec> command_table() {
  // Static so that the returned span stays valid after the call.
  static const std::vector<ipc::CommandSpec> kTable = join_rows();
  return kTable;
}

}  // namespace journaling_app::app
