// Keeping in the tree what a GEDCOM file carries beyond its tables, so that an export can
// write it back: each record's extras under "gedcom-extra:<kind>:<id>" (with its web links and
// record note written to their own rows), the unknown records and header lines of the file,
// and at the end of the import the file's pointers inside all of it turned into the tree's.
// Every call here is a step of an import and runs inside its transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "kvr_core/model.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_store/store.hpp"

namespace kvr_migrate::gedcom {

// "gedcom-extra:<kind code>:<id>".
std::string extras_setting_name(kvr_core::model::LinkTargetKind kind, std::int64_t id);

// The state of a new import of `data`: its unknown records copied under fresh "@LX…@"
// cross-references (the pointer map sending the old ones there) and fresh names for its kept
// header and records rows.
kvr_store::Result<ImportState> start_import(const kvr_gedcom::GedcomData& data,
                                            std::filesystem::path base_folder);

// Stores the record's extras, also when empty, and writes its web links; for kinds other than
// person, fact and relationship (whose notes are note rows) also its record note and the
// note's privacy.
kvr_store::Result<void> import_extras(kvr_store::Store& store, ImportState& state,
                                      kvr_core::model::LinkTargetKind kind, std::int64_t id,
                                      const kvr_gedcom::ExchangeExtras& extras);

// The record's note, replacing one it already has (format "plain").
kvr_store::Result<void> import_record_note(kvr_store::Store& store,
                                           kvr_core::model::LinkTargetKind kind, std::int64_t id,
                                           std::string_view text);

// The last step of an import: the pointers inside the extras rows this import wrote are
// rewritten (rows of earlier imports stay byte for byte), and the file's header lines and
// unknown records are stored with theirs rewritten too. All kept text is left with its keys
// in byte order.
kvr_store::Result<void> finish_kept_gedcom(kvr_store::Store& store, ImportState& state);

}  // namespace kvr_migrate::gedcom
