#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace journaling_app::db {

class Connection;

// The journal's tables and indexes, in creation order.
extern const char* const kSchemaSql;

// Brings the file at `path` up to date: WAL, schema, column migrations, the local user. Idempotent;
// runs at every start.
Result<void> init_database(const std::string& path);

// The schema, its column migrations and the local user, on an open connection inside the caller's
// transaction: what every start runs, and what a restored journal goes through before it is used.
Result<void> migrate_journal(Connection& conn);

// Where the stored definition ("CREATE TABLE ...") of one of the journal's tables departs from each
// definition the start-up knows for it: the current one, and for daily_entries and todos the one
// from before deletedAt. Layout, case and quoting of names don't count. nullopt when it is one of
// them, else the offset in `definition`.
std::optional<std::size_t> definition_departure(std::string_view table,
                                                std::string_view definition);

}  // namespace journaling_app::db
