/*
 * Writes an import summary as JSON through a constant table that pairs each written key with its
 * member.
 */
#include "kvr_migrate/import_summary.hpp"

#include "kvr_core/json_writer.hpp"

namespace kvr_migrate {

// A member appears in the JSON by being listed here; the couples count, which the import also
// sets, is not listed.
constexpr auto IMPORT_SUMMARY_FIELDS = kvr_core::json::record<ImportSummary>(
    "struct ImportSummary", kvr_core::json::field("individuals", &ImportSummary::individuals),
    kvr_core::json::field("families", &ImportSummary::families),
    kvr_core::json::field("sources", &ImportSummary::sources),
    kvr_core::json::field("media", &ImportSummary::media),
    kvr_core::json::field("notes", &ImportSummary::notes),
    kvr_core::json::field("errors", &ImportSummary::errors));

void append_json(std::string& out, const ImportSummary& summary) {
  IMPORT_SUMMARY_FIELDS.write(out, summary);
}

}  // namespace kvr_migrate
