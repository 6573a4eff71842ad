#include "targets.hpp"

#include <fmt/format.h>

namespace kvr_store {

using kvr_core::model::LinkTargetKind;

Result<void> require_target(sqlite::Connection& db, const kvr_core::model::LinkTarget& target) {
  // The table name comes from the fixed list of kind codes, never from the caller's text.
  const std::string sql = fmt::format("SELECT EXISTS(SELECT 1 FROM {} WHERE id=?1)",
                                      kvr_core::model::link_target_kind_code(target.kind));
  auto exists = KVR_TRY(db.query_int64(sql, {target.id}));
  if (exists == 0) return fail_message(std::string(MISSING_TARGET));
  return {};
}

bool is_person_couple_or_fact(LinkTargetKind kind) {
  return kind == LinkTargetKind::Person || kind == LinkTargetKind::Relationship ||
         kind == LinkTargetKind::Fact;
}

bool is_media_link_kind(LinkTargetKind kind) {
  return is_person_couple_or_fact(kind) || kind == LinkTargetKind::MasterSource ||
         kind == LinkTargetKind::Citation;
}

}  // namespace kvr_store
