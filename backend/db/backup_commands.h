#pragma once

#include "ipc/call.h"
#include "ipc/envelope.h"

// Whole-journal backup commands.
namespace journaling_app::commands {

ipc::Reply database_export(const ipc::Call& call);
ipc::Reply database_export_encrypted(const ipc::Call& call);
ipc::Reply database_import(const ipc::Call& call);
ipc::Reply database_import_encrypted(const ipc::Call& call);
ipc::Reply database_import_from_path(const ipc::Call& call);

}  // namespace journaling_app::commands
