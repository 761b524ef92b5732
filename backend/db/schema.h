#pragma once

#include <string>

#include "util/result.h"

namespace journaling_app::db {

// The journal's tables and indexes, in creation order.
extern const char* const kSchemaSql;

// Brings the file at `path` up to date: WAL, schema, column migrations, the local user. Idempotent;
// runs at every start.
Result<void> init_database(const std::string& path);

}  // namespace journaling_app::db
