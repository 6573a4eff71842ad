// The steps of source_templates that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kvr_store::source_templates {

// Whether the tree records migration 14.
Result<bool> template_schema_ready(sqlite::Connection& db);

// Sets the template's full format, and each field's default and citation-specific flag, from
// the tree's rows for its id; a template or field without a row fails. Needs migration 14.
Result<void> template_details(sqlite::Connection& db, SourceTemplate& source_template);

// Everything an edit of the template can change: its row and fields, and the citations, links
// and legacy rows of the sources that use it.
Result<RowImages> template_scope(sqlite::Connection& db, std::string_view template_id);
// The master sources linked to the template row (`source_template.id`), by id.
Result<std::vector<std::int64_t>> template_sources(sqlite::Connection& db,
                                                   std::int64_t template_row);

// The source's template link, conflicts, legacy rows and citations.
Result<RowImages> source_scope(sqlite::Connection& db, std::int64_t source_id);

}  // namespace kvr_store::source_templates
