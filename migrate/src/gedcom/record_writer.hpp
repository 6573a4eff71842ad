// The steps of the record writer shared by its people and family sides.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/import_rules.hpp"
#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_migrate/progress.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// One note row of `target` (format "plain") counted in the summary; the note id.
Result<std::int64_t> add_import_note(kvr_store::Store& store, ImportState& state,
                                     const kvr_core::model::LinkTarget& target,
                                     std::string_view text, bool is_private);

// Each text a note row of `target`, private from the flag of its place (false past the end);
// the note rows by their NOTE line positions, where a position is known.
Result<OccurrenceMap> add_import_notes(kvr_store::Store& store, ImportState& state,
                                       const kvr_core::model::LinkTarget& target,
                                       const std::vector<kvr_core::Text>& texts,
                                       const std::vector<bool>& privates,
                                       const std::vector<std::size_t>& positions);

// One fact of a person or couple (`side` "person" or "relationship") with its notes, extras,
// citations and media.
Result<void> import_fact(kvr_store::Store& store, ImportState& state, const kvr_gedcom::GFact& fact,
                         const kvr_core::model::LinkTarget& owner, std::string_view side,
                         bool preferred);

Result<void> import_individuals(kvr_store::Store& store, ImportState& state,
                                const Progress* progress);
// The families with their child links, then every person's spouse order.
Result<void> import_families(kvr_store::Store& store, ImportState& state, const Progress* progress);

}  // namespace kvr_migrate::gedcom
