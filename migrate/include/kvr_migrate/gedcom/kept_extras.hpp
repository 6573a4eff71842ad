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
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// "gedcom-extra:<kind code>:<id>".
std::string extras_setting_name(kvr_core::model::LinkTargetKind kind, std::int64_t id);

// The state of a new import of `data`: its unknown records and its note records copied under
// fresh "@LX…@" cross-references (the pointer map sending the old ones there) and fresh names
// for its kept header and records rows. The tree gives each user of a note record a note of
// its own; the kept record brings a note back as one record that its users point to (the
// export points every note of the same text to it), with its citations and other lines, and
// also when nothing uses it.
Result<ImportState> start_import(const kvr_gedcom::GedcomData& data,
                                 std::filesystem::path base_folder);

// Moves the kept note records among `data.unknown_records` to `data.notes` and
// `data.note_lines`, where the writer writes note records.
void take_kept_notes(kvr_gedcom::GedcomData& data);

// Stores the record's extras and writes its web links; for kinds other than person, fact and
// relationship (whose notes are note rows) also its record note and the note's privacy.
// Extras that keep nothing get no row (every reader takes a missing row as the empty record),
// and a row an earlier tree left under the name goes.
Result<void> import_extras(kvr_store::Store& store, ImportState& state,
                           kvr_core::model::LinkTargetKind kind, std::int64_t id,
                           const kvr_gedcom::ExchangeExtras& extras);

// A second record written into the same row (two families of one couple): its kept lines and
// web links are added to those of the first, whose other extras stay.
Result<void> append_extras(kvr_store::Store& store, ImportState& state,
                           kvr_core::model::LinkTargetKind kind, std::int64_t id,
                           const kvr_gedcom::ExchangeExtras& extras);

// The record's note, replacing one it already has (format "plain").
Result<void> import_record_note(kvr_store::Store& store, kvr_core::model::LinkTargetKind kind,
                                std::int64_t id, std::string_view text);

// The pointers of the records written so far, from the state's maps, into its pointer map
// ("@X1@" to "@I7@", and "@F…@", "@S…@", "@R…@" likewise): a kept record's pointer is replaced
// by a written record's of the same cross-reference, as when each was added as it was written.
void add_record_pointers(ImportState& state);

// The last step of an import: the pointers inside the extras rows this import wrote are
// rewritten (rows of earlier imports stay byte for byte), and the file's header lines and
// unknown records are stored with theirs rewritten too. All kept text is left with its keys
// in byte order.
Result<void> finish_kept_gedcom(kvr_store::Store& store, ImportState& state);

}  // namespace kvr_migrate::gedcom
