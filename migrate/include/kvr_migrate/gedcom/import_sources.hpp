// The source side of a GEDCOM file on import: repository records become repositories, source
// records master sources (with their repository, publication details, notes, template and
// media), and every citation a citation of its owner with its note, reference texts, research
// guidance and media. Steps of an import: they run inside its transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// Every repository record of the file, in file order, into the repository and pointer maps.
Result<void> import_repositories(kvr_store::Store& store, ImportState& state);
// Every source record of the file, in file order, into the source and pointer maps; run after
// the repositories.
Result<void> import_sources(kvr_store::Store& store, ImportState& state);
// One citation of `owner` (none for a loose citation, which stays unlinked); run after the
// sources.
Result<void> import_citations(kvr_store::Store& store, ImportState& state,
                              const kvr_gedcom::SourceRef& citation,
                              const std::optional<kvr_core::model::LinkTarget>& owner);

// The texts that are not blank (white space only), in order and untrimmed.
std::vector<std::string> non_blank_texts(const std::vector<kvr_core::Text>& texts);

}  // namespace kvr_migrate::gedcom
