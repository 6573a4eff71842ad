// The steps of records that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/db/records.hpp"

namespace kvr_store {

// Reads the columns id, person1_id, person2_id, rel_type, status, nature, order1, order2 and
// private of a couple row.
Result<kvr_core::model::Relationship> relationship_from_row(const sqlite::Row& row);

// Reads the columns named id, display_name, sex, birth_display and death_display of any row
// that has them; a missing column or one of another type fails the row.
Result<kvr_core::model::PersonSummary> person_summary_from_row(const sqlite::Row& row);

// Reads a name row selected as kind, given, surname, prefix, suffix, nickname, preferred, id.
Result<kvr_core::model::PersonName> person_name_from_row(const sqlite::Row& row);

// Reads a citation selected, from column `first` on, as id, master_source_id, the source's title,
// page_number, comment, footnote, abbreviated, include_comment.
Result<kvr_core::model::Citation> citation_from_row(const sqlite::Row& row, int first = 0);

// Reads a master-source row selected as id, title, author, publisher_name, publisher_location,
// publish_date, repository_id, call_number, comments, source_type, template_data.
Result<kvr_core::model::MasterSource> master_source_from_row(const sqlite::Row& row);

// Reads a place row selected as id, name, display_name, latitude, longitude, hierarchy_json,
// country_code, alternate_names_json. Never fails: what cannot be read is left empty.
kvr_core::model::Place row_to_place(const sqlite::Row& row);

}  // namespace kvr_store
