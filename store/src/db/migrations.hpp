// The fixed schema migrations of a tree document and the seeding of built-in rows. Private to
// the store; tests use it to build documents of older versions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store::migrations {

struct Migration {
  std::int64_t version;
  std::string_view sql;  // a batch of statements
};

extern const std::array<Migration, 19> MIGRATIONS;

// "migration_" followed by the version.
std::string migration_name(std::int64_t version);

// Applies, in order, every migration up to `last` that `schema_migrations` does not record,
// each in a transaction of its own.
Result<void> apply(sqlite::Connection& db, std::int64_t last);

// Writes the built-in fact types and source templates that the tree lacks.
Result<void> seed_builtins(sqlite::Connection& db);

}  // namespace kvr_store::migrations
