/*
 * Appends a migration result to a string as a JSON object holding its tree, report and validation.
 */
#include "kivora_app/migration_result.hpp"

#include "kvr_core/json_writer.hpp"

namespace kivora_app::workspaces {

void append_json(std::string& out, const MigrationResult& result) {
  kvr_core::json::ObjectWriter(out)
      .field("tree", result.tree)
      .field("report", result.report)
      .field("validation", result.validation);
}

}  // namespace kivora_app::workspaces
