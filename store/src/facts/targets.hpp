// The kinds of link target that each kind of attachment row may point at.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"
#include "kvr_core/model.hpp"

namespace kvr_store {

// True for the kinds that citation links, notes and facts may point at.
bool is_person_couple_or_fact(kvr_core::model::LinkTargetKind kind);

// Fails with "Citations cannot be attached to <code> records" for the other kinds.
Result<void> check_citation_kind(kvr_core::model::LinkTargetKind kind);

// True for the kinds that media links may point at: those and master sources and citations.
bool is_media_link_kind(kvr_core::model::LinkTargetKind kind);

}  // namespace kvr_store
