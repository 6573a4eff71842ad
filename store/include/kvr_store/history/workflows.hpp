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

Result<void> validate_target(Store& store, const kvr_core::model::LinkTarget& target);

// Fails with "<records> cannot be attached to <code> records" unless the kind is a person, a
// couple or a fact: the only kinds that citation and tag links may point at. Checked before
// writing, since INSERT OR IGNORE would skip a row of another kind without a word.
Result<void> check_link_kind(kvr_core::model::LinkTargetKind kind, std::string_view records);

// The table of a record kind that may carry record notes, for the code exactly as a command
// gives it (master_source, citation, repository, media_item); any other text fails with
// "Notes cannot be attached to <code> records".
Result<std::string_view> note_table(std::string_view code);

}  // namespace kvr_store::workflows
