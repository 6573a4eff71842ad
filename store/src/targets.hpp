// The link targets that attachment rows point at by kind and id.
#pragma once

#include <cstdint>

#include "kvr_core/model.hpp"
#include "kvr_store/sqlite.hpp"

namespace kvr_store {

inline constexpr std::string_view MISSING_TARGET =
    "The selected record no longer exists in this tree";

// Fails with MISSING_TARGET unless the record exists; the table bears the kind's code.
Result<void> require_target(sqlite::Connection& db, const kvr_core::model::LinkTarget& target);

// True for the kinds that citation links, notes and facts may point at.
bool is_person_couple_or_fact(kvr_core::model::LinkTargetKind kind);

// True for the kinds that media links may point at: those and master sources and citations.
bool is_media_link_kind(kvr_core::model::LinkTargetKind kind);

}  // namespace kvr_store
