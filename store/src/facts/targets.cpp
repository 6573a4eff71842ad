/*
 * Decides which kinds of record an attachment may point at, with one shared test for people,
 * couples and facts that the citation check and the wider media rule both build on.
 */
#include "facts/targets.hpp"

#include <fmt/format.h>

#include "history/workflows_db.hpp"

namespace kvr_store {

using kvr_core::model::LinkTargetKind;

bool is_person_couple_or_fact(LinkTargetKind kind) {
  return kind == LinkTargetKind::Person || kind == LinkTargetKind::Relationship ||
         kind == LinkTargetKind::Fact;
}

// The records text opens the error message, so it should be a capitalized plural such as
// "Citations".
Result<void> workflows::check_link_kind(LinkTargetKind kind, std::string_view records) {
  if (is_person_couple_or_fact(kind)) return {};
  return fail_message(fmt::format("{} cannot be attached to {} records", records,
                                  kvr_core::model::link_target_kind_code(kind)));
}

Result<void> check_citation_kind(LinkTargetKind kind) {
  return workflows::check_link_kind(kind, "Citations");
}

bool is_media_link_kind(LinkTargetKind kind) {
  return is_person_couple_or_fact(kind) || kind == LinkTargetKind::MasterSource ||
         kind == LinkTargetKind::Citation;
}

}  // namespace kvr_store
