/*
 * Writes a migration result as a JSON object, through one constant table that ties each key to its
 * member.
 */
#include "trees/migration_result.hpp"

#include "kvr_core/json_writer.hpp"

namespace kivora_app::workspaces {

constexpr auto MIGRATION_RESULT_FIELDS = kvr_core::json::record<MigrationResult>(
    "struct MigrationResult", kvr_core::json::field("tree", &MigrationResult::tree),
    kvr_core::json::field("report", &MigrationResult::report),
    kvr_core::json::field("validation", &MigrationResult::validation));

void append_json(std::string& out, const MigrationResult& result) {
  MIGRATION_RESULT_FIELDS.write(out, result);
}

}  // namespace kivora_app::workspaces
