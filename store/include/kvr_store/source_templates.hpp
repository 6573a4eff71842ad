// Source templates in the tree: whether its schema has the layout of one template per source,
// completing listed templates with what the tree adds to them, and the undoable template
// writes of that layout.
#pragma once

#include <cstdint>
#include <string_view>

#include "kvr_core/source_templates.hpp"
#include "kvr_store/error.hpp"
#include "kvr_store/sqlite.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::source_templates {

using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::ValueMap;

// The schema migration that brought one template per source and per-citation values.
inline constexpr std::int64_t TEMPLATE_SCHEMA_VERSION = 14;

// Whether the tree records migration 14.
Result<bool> template_schema_ready(sqlite::Connection& db);

// Sets the template's full format, and each field's default and citation-specific flag, from
// the tree's rows for its id; a template or field without a row fails. Needs migration 14.
Result<void> template_details(sqlite::Connection& db, SourceTemplate& source_template);

// Creates or edits a template as one undoable edit; its row id.
Result<std::int64_t> save_template(Store& store, const SourceTemplate& source_template);
// Creates an ordinary citation of the source from the template's values as one undoable edit;
// its id.
Result<std::int64_t> save_legacy_api_citation(Store& store, std::int64_t master_source_id,
                                              std::string_view template_id, const ValueMap& values);

}  // namespace kvr_store::source_templates
