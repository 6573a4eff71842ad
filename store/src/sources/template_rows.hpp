// The template rows of the tree, read and written on a connection: the record layer under
// Store's template operations, which tests of older layouts call directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sources/source_templates_db.hpp"

namespace kvr_store::template_rows {

using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::ValueMap;

// Every template with its fields, by category and name (byte order), completed by
// template_details where the tree has migration 14.
Result<std::vector<SourceTemplate>> list(sqlite::Connection& db);
// The template whose id is exactly `template_id`.
Result<std::optional<SourceTemplate>> find(sqlite::Connection& db, std::string_view template_id);

// The layout before migration 14, which keeps neither undo entries nor per-field defaults,
// hints or citation-specific flags.

// Creates or replaces the template row and its fields, all or nothing; its row id.
Result<std::int64_t> write_older_template(sqlite::Connection& db, const SourceTemplate& t);
// A `templated_citation` row with the values and the texts rendered from them; its id.
Result<std::int64_t> write_older_templated_citation(sqlite::Connection& db,
                                                    std::int64_t master_source_id,
                                                    std::string_view template_id,
                                                    const ValueMap& values);

}  // namespace kvr_store::template_rows
