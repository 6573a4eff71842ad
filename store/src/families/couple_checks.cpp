// The read-only checks that guard every change to a couple or a parent link. Each fails with
// the sentence the user sees, naming people by their spouse label.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "db/store_state.hpp"
#include "families/descent.hpp"
#include "kvr_core/json.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store {

namespace {

// The parent-link natures a link may hold, compared byte for byte.
constexpr std::array<std::string_view, 9> LINK_NATURES = {
    "birth", "step", "foster", "sealed", "adopted", "related", "private", "unknown", "guardian"};

// The given ones of two optional values: the first when given, else the second, and the second
// again only when both are given.
template <typename T>
std::vector<T> given(const std::optional<T>& first, const std::optional<T>& second) {
  std::vector<T> values;
  if (first) values.push_back(*first);
  if (second) values.push_back(*second);
  return values;
}

std::string json_list(const std::set<std::int64_t>& ids) {
  return nlohmann::json(std::vector<std::int64_t>(ids.begin(), ids.end())).dump();
}

// One step of a walk through the generations: the people one generation below (children) or
// above (parents) any of `frontier`.
Result<std::set<std::int64_t>> next_generation(sqlite::Connection& db,
                                               const std::set<std::int64_t>& frontier,
                                               bool downward) {
  constexpr std::string_view CHILDREN_SQL =
      "SELECT cl.child_id FROM relationship r JOIN child_link cl ON cl.relationship_id=r.id "
      "WHERE r.person1_id IN (SELECT value FROM json_each(?1)) "
      "UNION SELECT cl.child_id FROM relationship r JOIN child_link cl ON cl.relationship_id=r.id "
      "WHERE r.person2_id IN (SELECT value FROM json_each(?1))";
  constexpr std::string_view PARENTS_SQL =
      "SELECT r.person1_id FROM child_link cl JOIN relationship r ON r.id=cl.relationship_id "
      "WHERE cl.child_id IN (SELECT value FROM json_each(?1)) AND r.person1_id IS NOT NULL "
      "UNION SELECT r.person2_id FROM child_link cl JOIN relationship r ON r.id=cl.relationship_id "
      "WHERE cl.child_id IN (SELECT value FROM json_each(?1)) AND r.person2_id IS NOT NULL";
  std::set<std::int64_t> next;
  KVR_TRY(db.query(downward ? CHILDREN_SQL : PARENTS_SQL, {json_list(frontier)},
                   [&](const sqlite::Row& row) -> Result<void> {
                     next.insert(KVR_TRY(row.get_int64(0)));
                     return {};
                   }));
  return next;
}

}  // namespace

// Whether `parent` descends from `child` (the child itself included). The parent descends
// from the child exactly when the child is among the parent's ancestors, so the walk goes down
// from the child and up from the parent a generation at a time, always on the smaller front,
// and ends as soon as either side runs out: adding a child to the youngest generation or
// parents to the oldest of a large tree stays quick. Both walks keep what they have seen, so
// data that already holds a cycle still ends.
Result<bool> descends_from(sqlite::Connection& db, std::int64_t child, std::int64_t parent) {
  if (child == parent) return true;
  std::set<std::int64_t> below = {child};
  std::set<std::int64_t> above = {parent};
  std::set<std::int64_t> down_front = below;
  std::set<std::int64_t> up_front = above;
  while (!down_front.empty() && !up_front.empty()) {
    const bool downward = down_front.size() <= up_front.size();
    auto& seen = downward ? below : above;
    auto& front = downward ? down_front : up_front;
    const auto& other = downward ? above : below;
    auto next = KVR_TRY(next_generation(db, front, downward));
    front.clear();
    for (std::int64_t id : next) {
      if (other.contains(id)) return true;
      if (seen.insert(id).second) front.insert(id);
    }
  }
  return false;
}

Result<void> Store::check_couple_persons(std::optional<std::int64_t> first,
                                         std::optional<std::int64_t> second) {
  if (!first && !second) return fail_message("Choose at least one parent or partner.");
  for (std::int64_t id : given(first, second))
    if (!KVR_TRY(person_exists(id)))
      return fail_message(fmt::format("Person #{} no longer exists. Choose another person.", id));
  if (first && second && *first == *second)
    return fail_message(
        fmt::format("{} cannot occupy both places in a couple. Choose another person.",
                    relationships::spouse_label(*this, first)));
  return {};
}

Result<std::optional<std::int64_t>> Store::find_couple(std::optional<std::int64_t> first,
                                                       std::optional<std::int64_t> second) {
  return state_->db.query_optional<std::int64_t>(
      "SELECT id FROM relationship WHERE (person1_id IS ?1 AND person2_id IS ?2) "
      "OR (person1_id IS ?2 AND person2_id IS ?1) LIMIT 1",
      {first, second}, [](const sqlite::Row& row) { return row.get_int64(0); });
}

Result<void> Store::check_child_link(std::int64_t child_id, std::int64_t relationship_id,
                                     const std::optional<std::string>& father_nature,
                                     const std::optional<std::string>& mother_nature,
                                     std::optional<std::int64_t> child_order) {
  auto linked = KVR_TRY(state_->db.query_int64(
      "SELECT EXISTS(SELECT 1 FROM child_link WHERE child_id=?1 AND relationship_id=?2)",
      {child_id, relationship_id}));
  if (linked == 0)
    return fail_message(fmt::format(
        "{} has no parent link to couple #{}. Reopen Relationships and choose an existing link.",
        relationships::spouse_label(*this, child_id), relationship_id));
  for (const std::string& nature : given(father_nature, mother_nature))
    if (std::ranges::find(LINK_NATURES, nature) == LINK_NATURES.end())
      return fail_message(fmt::format(
          "Unknown parent relationship type {}. Choose a type from the relationship list.",
          kvr_core::json::debug_quoted(nature)));
  if (child_order && *child_order < 0) return fail_message("Child order must be zero or greater.");
  return {};
}

Result<void> Store::check_parent_set_unique(std::int64_t child_id,
                                            std::optional<std::int64_t> first,
                                            std::optional<std::int64_t> second,
                                            std::optional<std::int64_t> excluded_relationship) {
  KVR_TRY(check_couple_persons(first, second));
  KVR_TRY(check_no_ancestor_cycle(child_id, first, second));
  auto existing = KVR_TRY(state_->db.query_optional<std::int64_t>(
      "SELECT r.id FROM child_link cl JOIN relationship r ON r.id=cl.relationship_id "
      "WHERE cl.child_id=?3 AND (?4 IS NULL OR r.id<>?4) AND ((r.person1_id IS ?1 AND "
      "r.person2_id IS ?2) OR (r.person1_id IS ?2 AND r.person2_id IS ?1)) LIMIT 1",
      {first, second, child_id, excluded_relationship},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (!existing) return {};
  return fail_message(fmt::format(
      "{} is already attached to the parent set {} and {} through couple #{}. Edit the existing "
      "parent set instead.",
      relationships::spouse_label(*this, child_id), relationships::spouse_label(*this, first),
      relationships::spouse_label(*this, second), *existing));
}

Result<void> Store::check_no_ancestor_cycle(std::int64_t child_id,
                                            std::optional<std::int64_t> first,
                                            std::optional<std::int64_t> second) {
  if (!KVR_TRY(person_exists(child_id)))
    return fail_message(
        fmt::format("Child #{} no longer exists. Choose another person.", child_id));
  for (std::int64_t parent : given(first, second)) {
    if (parent == child_id)
      return fail_message(fmt::format(
          "{} cannot be their own parent: this would create an ancestor cycle. Choose another "
          "parent.",
          relationships::spouse_label(*this, child_id)));
    if (KVR_TRY(descends_from(state_->db, child_id, parent)))
      return fail_message(fmt::format(
          "Cannot make {} a parent of {}: this would create an ancestor cycle. Remove or correct "
          "the conflicting parent link first.",
          relationships::spouse_label(*this, parent),
          relationships::spouse_label(*this, child_id)));
  }
  return {};
}

}  // namespace kvr_store
