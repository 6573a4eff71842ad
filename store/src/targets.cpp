/*
 * Decides which kinds of record an attachment may point at, building the wider media set on the
 * person, couple and fact set.
 */
#include "targets.hpp"

#include <fmt/format.h>

namespace kvr_store {

using kvr_core::model::LinkTargetKind;

bool is_person_couple_or_fact(LinkTargetKind kind) {
  return kind == LinkTargetKind::Person || kind == LinkTargetKind::Relationship ||
         kind == LinkTargetKind::Fact;
}

// Passes those three kinds and refuses others with a message that names the kind's code.
Result<void> check_citation_kind(LinkTargetKind kind) {
  if (is_person_couple_or_fact(kind)) return {};
  return fail_message(fmt::format("Citations cannot be attached to {} records",
                                  kvr_core::model::link_target_kind_code(kind)));
}

bool is_media_link_kind(LinkTargetKind kind) {
  return is_person_couple_or_fact(kind) || kind == LinkTargetKind::MasterSource ||
         kind == LinkTargetKind::Citation;
}

}  // namespace kvr_store
