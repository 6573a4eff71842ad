#include "kvr_migrate/import_summary.hpp"

#include "kvr_core/json_writer.hpp"

namespace kvr_migrate {

void append_json(std::string& out, const ImportSummary& summary) {
  kvr_core::json::ObjectWriter(out)
      .field("individuals", summary.individuals)
      .field("families", summary.families)
      .field("sources", summary.sources)
      .field("media", summary.media)
      .field("notes", summary.notes)
      .field("errors", summary.errors);
}

}  // namespace kvr_migrate
