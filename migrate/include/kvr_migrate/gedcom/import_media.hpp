// Media on import: every FILE line of a GEDCOM media object becomes one media item, made once
// per import however many records point to the object, and linked to each of them. A file that
// is not there is reported and still recorded; a web address is stored as written. Steps of
// an import: they run inside its transaction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// A cross-reference in the form messages show it: Some("M1"), or None.
std::string xref_debug_form(const kvr_core::OptionalText& xref);
// What makes a media item the same one: the object's cross-reference in its debugging form,
// the FILE line's place in the object and its text, joined by colons.
std::string media_key(const kvr_core::OptionalText& xref, std::size_t index, std::string_view file);

// The objects (or pointers to the file's OBJE records) that one owner refers to, linked in the
// order the owner names them (link order 0, 1, ... for each new item); an owner of none leaves
// the items unlinked.
Result<void> import_media(kvr_store::Store& store, ImportState& state,
                          const std::vector<kvr_gedcom::GMedia>& references,
                          const std::optional<kvr_core::model::LinkTarget>& owner);

// The file's OBJE records that nothing pointed to, each without an owner.
Result<void> import_unlinked_media(kvr_store::Store& store, ImportState& state);

}  // namespace kvr_migrate::gedcom
