// The images that edits of sources, places, media and tools build their scopes from, and the
// checks that edits run before they attach something to a record.
#pragma once

#include <cstdint>
#include <string_view>

#include "kvr_core/model.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store::workflows {

inline constexpr std::string_view MISSING_TARGET =
    "The selected record no longer exists in this tree";

// `RowImages` holding one table: the rows of "SELECT * FROM <table> WHERE <where>" with
// `params` bound from ?1 (an empty list when none match). Changes nothing; a query that cannot
// run is a failure, so that the edit whose scope it is does not record images that cannot
// undo it.
Result<RowImages> snapshot(sqlite::Connection& db, std::string_view table, sqlite::Clause where,
                           sqlite::Params params);

// The image of table `setting` holding the record's kept GEDCOM data, the row named
// "gedcom-extra:<kind code>:<id>" (an empty list when it has none).
Result<RowImages> exchange_snapshot(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                                    std::int64_t id);

// Whether the record exists in the table that bears its kind's code.
Result<bool> record_exists(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                           std::int64_t id);

// Fails with MISSING_TARGET unless the record exists in the table that bears its kind's code.
Result<void> validate_target(sqlite::Connection& db, const kvr_core::model::LinkTarget& target);
Result<void> validate_target(Store& store, const kvr_core::model::LinkTarget& target);

// Fails with "<records> cannot be attached to <code> records" unless the kind is a person, a
// couple or a fact: the only kinds that citation and tag links may point at. Checked before
// writing, since INSERT OR IGNORE would skip a row of another kind without a word.
Result<void> check_link_kind(kvr_core::model::LinkTargetKind kind, std::string_view records);

// The table of a record kind that may carry record notes, for the code exactly as a command
// gives it (master_source, citation, repository, media_item); any other text fails with
// "Notes cannot be attached to <code> records".
Result<std::string_view> note_table(std::string_view code);

// Fails with "<label> no longer exists" unless the record of that kind exists.
Result<void> ensure_record_exists(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                                  std::int64_t id, std::string_view label);

}  // namespace kvr_store::workflows
