// The reply of migrating a file into a new tree: the tree now open in the calling window, the
// import's outcome, and the checks the new tree passed before it was opened.
#pragma once

#include <string>
#include <string_view>

#include "kvr_migrate/migration.hpp"
#include "trees/tree_life_cycle.hpp"

namespace kivora_app::workspaces {

// What a successful migration always verified.
inline constexpr std::string_view MIGRATION_VALIDATION =
    "SQLite integrity, foreign keys, imported person/family counts, and unchanged source SHA-256 "
    "verified.";

struct MigrationResult {
  commands::TreeInfo tree;
  kvr_migrate::MigrationImport report;
  std::string validation{MIGRATION_VALIDATION};
};

void append_json(std::string& out, const MigrationResult& result);

}  // namespace kivora_app::workspaces
