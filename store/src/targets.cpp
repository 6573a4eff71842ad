#include "targets.hpp"

namespace kvr_store {

using kvr_core::model::LinkTargetKind;

bool is_person_couple_or_fact(LinkTargetKind kind) {
  return kind == LinkTargetKind::Person || kind == LinkTargetKind::Relationship ||
         kind == LinkTargetKind::Fact;
}

bool is_media_link_kind(LinkTargetKind kind) {
  return is_person_couple_or_fact(kind) || kind == LinkTargetKind::MasterSource ||
         kind == LinkTargetKind::Citation;
}

}  // namespace kvr_store
