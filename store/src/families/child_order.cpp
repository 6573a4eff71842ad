/*
 * Puts the children of each family into birth order, either as a preview or as an edit. The
 * preview reads the child links in one ordered query, cuts the rows into one run per relationship,
 * and keeps a FamilyReorder just for families whose order would change. Applying runs the same
 * preview first and writes the new_order pairs it produced, so both follow one sorting rule. The
 * write goes through workspace_edit, with a scope that snapshots the child_link rows about to be
 * renumbered.
 */
#include <algorithm>
#include <optional>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "families/child_order_db.hpp"
#include "history/history_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"
#include "tools/find_replace_db.hpp"

namespace kvr_store::tools {

namespace {

struct ChildRow {
  std::int64_t relationship_id = 0;
  std::int64_t link_id = 0;
  std::string name;
  std::optional<std::string> birth_sort;
};

// A child with a birth key comes first; keys compare as bytes.
bool born_before(const ChildRow* a, const ChildRow* b) {
  // Two children without a key compare as equal, since the call returns false both ways;
  // std::stable_sort needs that consistency and then leaves them in their current order.
  if (!a->birth_sort || !b->birth_sort) return a->birth_sort.has_value() && !b->birth_sort;
  return *a->birth_sort < *b->birth_sort;
}

Result<std::vector<ChildRow>> all_children(sqlite::Connection& db) {
  std::vector<ChildRow> rows;
  // Sorting by relationship_id first keeps the rows of a family adjacent, which the grouping in
  // sort_children_preview depends on. Within a family, equal child_order values fall back to the
  // link id.
  KVR_TRY(
      db.query("SELECT cl.relationship_id, cl.id, p.display_name, p.birth_sort "
               "FROM child_link cl JOIN person p ON p.id=cl.child_id "
               "ORDER BY cl.relationship_id, cl.child_order, cl.id",
               {}, [&](const sqlite::Row& row) -> Result<void> {
                 ChildRow child;
                 KVR_READ(child.relationship_id, row.get_int64(0));
                 KVR_READ(child.link_id, row.get_int64(1));
                 KVR_READ(child.name, row.get_text(2));
                 KVR_READ(child.birth_sort, row.get_optional_text(3));
                 rows.push_back(std::move(child));
                 return {};
               }));
  return rows;
}

// The reorder of one family in its current order, or none when it is already in birth order.
std::optional<FamilyReorder> reorder(std::span<const ChildRow> family) {
  std::vector<const ChildRow*> sorted;
  for (const ChildRow& child : family) sorted.push_back(&child);
  std::stable_sort(sorted.begin(), sorted.end(), born_before);
  bool same = true;
  // Compares addresses rather than names, so two children with the same name still count as moved
  // when they swap.
  for (std::size_t i = 0; i < family.size(); ++i) same = same && sorted[i] == &family[i];
  if (same) return std::nullopt;
  FamilyReorder change;
  change.relationship_id = family.front().relationship_id;
  for (const ChildRow& child : family) change.before.push_back(child.name);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    change.after.push_back(sorted[i]->name);
    // Positions start at 1 and cover the whole family, moved or not. With A (no key), B (key 1902)
    // and C (key 1900) in that order, the sort gives C, B, A, numbered 1, 2, 3.
    change.new_order.emplace_back(sorted[i]->link_id, static_cast<std::int64_t>(i + 1));
  }
  return change;
}

}  // namespace

Result<std::vector<FamilyReorder>> sort_children_preview(Store& store) {
  auto& db = connection(store);
  const auto rows = KVR_TRY(all_children(db));
  std::vector<FamilyReorder> changes;
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = start + 1;
    while (end < rows.size() && rows[end].relationship_id == rows[start].relationship_id) ++end;
    const std::span family(rows.data() + start, end - start);
    // Moving start before the checks below lets them continue without stalling the loop. Rows of
    // relationships 5, 5, 8 give the runs [0, 2) and [2, 3), and the second is skipped as an only
    // child.
    start = end;
    if (family.size() < 2) continue;
    auto change = reorder(family);
    if (!change) continue;
    KVR_READ(change->parents,
             db.query_text("SELECT COALESCE(group_concat(p.display_name, ' & '), '') "
                           "FROM relationship r JOIN person p ON p.id IN (r.person1_id, "
                           "r.person2_id) WHERE r.id=?1",
                           {change->relationship_id}));
    changes.push_back(std::move(*change));
  }
  return changes;
}

Result<RowImages> sort_children_scope(sqlite::Connection& db,
                                      std::span<const std::int64_t> link_ids) {
  RowImages images;
  images.emplace("child_link", KVR_TRY(snapshot_ids(db, "child_link", link_ids)));
  return images;
}

Result<std::size_t> sort_children_apply(Store& store) {
  const auto changes = KVR_TRY(sort_children_preview(store));
  if (changes.empty()) return std::size_t{0};
  std::vector<std::int64_t> link_ids;
  for (const FamilyReorder& change : changes)
    for (const auto& [link_id, position] : change.new_order) link_ids.push_back(link_id);
  const Scope scope = [&](sqlite::Connection& db) { return sort_children_scope(db, link_ids); };
  KVR_TRY(workspace_edit(
      store, "Sort all children by birth", scope, [&](sqlite::Connection& db) -> Result<void> {
        for (const FamilyReorder& change : changes)
          for (const auto& [link_id, position] : change.new_order)
            KVR_TRY(db.execute("UPDATE child_link SET child_order=?2 WHERE id=?1",
                               {link_id, position}));
        return {};
      }));
  return changes.size();
}

}  // namespace kvr_store::tools

namespace kvr_store::tools {

// new_order has no field here, so the JSON carries the names before and after but not the link ids
// to be written.
constexpr auto FAMILY_REORDER_FIELDS = kvr_core::json::record<FamilyReorder>(
    "struct FamilyReorder",
    kvr_core::json::field("relationship_id", &FamilyReorder::relationship_id),
    kvr_core::json::field("parents", &FamilyReorder::parents),
    kvr_core::json::field("before", &FamilyReorder::before),
    kvr_core::json::field("after", &FamilyReorder::after));

void append_json(std::string& out, const FamilyReorder& family) {
  FAMILY_REORDER_FIELDS.write(out, family);
}

}  // namespace kvr_store::tools
