// The undoable edits of couples and parent links: linking a spouse, setting parents, adding,
// removing and editing a child's link, and deleting and editing a couple.
#include "families/couple_edits.hpp"

#include <fmt/format.h>

#include "db/savepoint.hpp"
#include "facts/attachments_db.hpp"
#include "history/image_lists.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {

std::string couple_exists_message(Store& store, std::int64_t person_id,
                                  std::optional<std::int64_t> spouse, std::int64_t couple_id,
                                  std::string_view advice) {
  return fmt::format("{} and {} already have couple #{}. {}",
                     relationships::spouse_label(store, person_id),
                     relationships::spouse_label(store, spouse), couple_id, advice);
}

namespace editing {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

Result<RowImages> child_links(sqlite::Connection& db, sqlite::Clause where, sqlite::Params params) {
  return workflows::snapshot(db, "child_link", where, params);
}

// Every link of the child.
Result<RowImages> links_of_child(sqlite::Connection& db, std::int64_t child_id) {
  return child_links(db, "child_id = ?1", {child_id});
}

// The couple, its facts, what is attached to any of them and their kept GEDCOM data.
Result<RowImages> couple_deletion_image(sqlite::Connection& db, std::int64_t couple_id) {
  // Starts from the rows every couple edit captures, then widens to the facts and attachments. All
  // of it has to be read while the couple still exists, because the later queries work from the
  // targets found through it.
  auto images = KVR_TRY(couple_snapshot(db, couple_id));
  const auto targets = KVR_TRY(attachments::relationship_scope(db, couple_id));
  std::vector<std::int64_t> facts;
  for (const LinkTarget& target : targets)
    if (target.kind == LinkTargetKind::Fact) facts.push_back(target.id);
  // The ids travel as one JSON array that json_each unpacks, so a single bound parameter serves
  // any number of facts. With no facts the list is empty and the condition matches no row.
  KVR_TRY(append(images, workflows::snapshot(db, "fact", "id IN (SELECT value FROM json_each(?1))",
                                             {sqlite::json_list(facts)})));
  KVR_TRY(
      append(images, attachments::snapshot_attached(db, targets, attachments::ATTACHMENT_TABLES)));
  KVR_TRY(append(images, attachments::exchange_snapshot(db, targets)));
  return images;
}

}  // namespace

// The image shared by most couple edits here: the relationship row, the links of all its children
// and its exchange rows. Callers take it before and after a change with the same id, so both
// images cover the same selection.
Result<RowImages> couple_snapshot(sqlite::Connection& db, std::int64_t couple_id) {
  RowImages images;
  KVR_TRY(append(images, workflows::snapshot(db, "relationship", "id = ?1", {couple_id})));
  KVR_TRY(append(images, child_links(db, "relationship_id = ?1", {couple_id})));
  KVR_TRY(
      append(images, workflows::exchange_snapshot(db, LinkTargetKind::Relationship, couple_id)));
  return images;
}

Result<std::int64_t> link_spouse(Store& store, std::int64_t person_id,
                                 std::optional<std::int64_t> spouse, std::string_view status) {
  return genealogy_edit(
      store, "link_spouse", "Link spouse",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        // find_couple matches the two people in either order, so linking B to A is refused when A
        // and B are already a couple. An absent spouse matches only a couple whose other place is
        // empty.
        if (const auto found = KVR_TRY(store.find_couple(person_id, spouse)))
          return fail_message(
              couple_exists_message(store, person_id, spouse, *found,
                                    "Edit that relationship instead of attaching it again."));
        const auto id = KVR_TRY(store.link_spouse(person_id, spouse, status));
        // Only the after image is filled: the check above has shown that no such couple existed,
        // and its id is known only once the row has been made.
        KVR_READ(images.after, couple_snapshot(db, id));
        images.affected = {person_id};
        if (spouse) images.affected.push_back(*spouse);
        return id;
      });
}

Result<std::int64_t> set_parents(Store& store, std::int64_t child_id,
                                 std::optional<std::int64_t> father,
                                 std::optional<std::int64_t> mother, std::string_view nature) {
  return genealogy_edit(
      store, "set_parents", "Set parents",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        KVR_TRY(store.check_couple_persons(father, mother));
        // Passing no excluded relationship means any couple of the child with these same two
        // parents, in either order, stops the edit. The check also rejects a parent who descends
        // from the child.
        KVR_TRY(store.check_parent_set_unique(child_id, father, mother, std::nullopt));
        // These parents may already be a couple, for example through a sibling. Its rows are then
        // captured before the link is made; otherwise the before image is left unset.
        if (const auto existing = KVR_TRY(store.find_couple(father, mother)))
          KVR_READ(images.before, couple_snapshot(db, *existing));
        const auto id = KVR_TRY(store.set_parents(child_id, father, mother, nature));
        KVR_READ(images.after, couple_snapshot(db, id));
        images.affected = {child_id};
        return id;
      });
}

Result<void> add_child(Store& store, std::int64_t couple_id, std::int64_t child_id,
                       std::string_view nature) {
  return genealogy_edit(store, "add_child", "Add child",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          // The couple is read first because the check works on its two people,
                          // not on its id.
                          const auto couple = KVR_TRY(store.get_relationship(couple_id));
                          KVR_TRY(store.check_parent_set_unique(child_id, couple.person1_id,
                                                                couple.person2_id, std::nullopt));
                          // One selection serves both images. The check above fails if the child
                          // already hangs on this couple, so the first call finds no row and the
                          // second finds the new link.
                          const auto scope = [&] {
                            return child_links(db, "child_id=?1 AND relationship_id=?2",
                                               {child_id, couple_id});
                          };
                          KVR_READ(images.before, scope());
                          KVR_TRY(store.add_child_to_relationship(couple_id, child_id, nature));
                          KVR_READ(images.after, scope());
                          images.affected = {child_id};
                          return {};
                        });
}

Result<void> remove_child_link(Store& store, std::int64_t child_id, std::int64_t couple_id) {
  return genealogy_edit(
      store, "remove_child", "Remove child link",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        // With no natures and no order given, this only confirms that the link exists.
        KVR_TRY(
            store.check_child_link(child_id, couple_id, std::nullopt, std::nullopt, std::nullopt));
        // All the child's links are captured, not just the one being removed, because the removal
        // can also mark another link as preferred.
        KVR_READ(images.before, links_of_child(db, child_id));
        // The savepoint holds the delete and the promotion together, so a failure in the second
        // doesn't leave the child with the first alone.
        KVR_TRY(in_savepoint(db, "genealogy_edit", [&]() -> Result<void> {
          // Has to be read before the delete, since the flag disappears with the row.
          const auto preferred = KVR_TRY(db.query_optional<std::int64_t>(
              "SELECT preferred FROM child_link WHERE child_id=?1 AND relationship_id=?2",
              {child_id, couple_id}, [](const sqlite::Row& row) { return row.get_int64(0); }));
          KVR_TRY(db.execute("DELETE FROM child_link WHERE child_id=?1 AND relationship_id=?2",
                             {child_id, couple_id}));
          // Hands the preferred flag to the child's remaining link with the lowest id, but only if
          // the removed link held it and no other link does. With links 4, 7 and 9 and 7
          // preferred, removing 7 promotes 4, while removing 9 changes nothing more. If the last
          // link was removed, the subquery yields NULL and no row is updated.
          KVR_TRY(db.execute(
              "UPDATE child_link SET preferred=1 WHERE id=(SELECT id FROM child_link WHERE "
              "child_id=?1 ORDER BY id LIMIT 1)\n"
              "  AND ?2 AND NOT EXISTS(SELECT 1 FROM child_link WHERE child_id=?1 AND "
              "preferred=1)",
              {child_id, preferred.value_or(0)}));
          return {};
        }));
        KVR_READ(images.after, links_of_child(db, child_id));
        images.affected = {child_id};
        return {};
      });
}

Result<void> update_child_link(Store& store, std::int64_t child_id, std::int64_t couple_id,
                               const std::optional<std::string>& father_nature,
                               const std::optional<std::string>& mother_nature,
                               std::optional<std::int64_t> child_order,
                               std::optional<bool> preferred) {
  // Stricter than check_child_link, which lets 0 through: positions set by this edit start at 1.
  // Refusing here also means no edit is opened.
  if (child_order && *child_order <= 0)
    return fail_message("Child order must be a whole number of 1 or greater.");
  return genealogy_edit(
      store, "update_child_link", "Edit parent link",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        // The edited link; all the child's links when it becomes preferred; all the couple's
        // when the children are renumbered.
        const auto scope = [&] {
          // ?3 and ?4 widen the selection. For child 12 and couple 5 with neither flag set, it is
          // the one link between them; ?3 adds child 12's other links, and ?4 adds the other
          // children of couple 5. Leaving preferred out and passing false both give 0, so neither
          // widens it.
          return child_links(
              db, "(child_id=?1 AND (?3 OR relationship_id=?2)) OR (relationship_id=?2 AND ?4)",
              {child_id, couple_id, preferred == true ? 1 : 0, child_order ? 1 : 0});
        };
        KVR_READ(images.before, scope());
        KVR_TRY(
            store.check_child_link(child_id, couple_id, father_nature, mother_nature, child_order));
        KVR_TRY(store.apply_child_link_update(child_id, couple_id, father_nature, mother_nature,
                                              child_order, preferred));
        KVR_READ(images.after, scope());
        images.affected = {child_id};
        return {};
      });
}

Result<void> delete_relationship(Store& store, std::int64_t couple_id) {
  return genealogy_edit(store, "delete_relationship", "Remove spouse link",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          KVR_READ(images.before, couple_deletion_image(db, couple_id));
                          KVR_TRY(store.delete_relationship_row(couple_id));
                          // The after image is worked out from the before image, because
                          // couple_deletion_image finds its targets through the couple, which has
                          // just been deleted.
                          KVR_READ(images.after, history::current_rows(db, images.before));
                          return {};
                        });
}

Result<void> update_relationship(Store& store, std::int64_t couple_id,
                                 const std::optional<std::string>& status,
                                 const std::optional<std::string>& nature,
                                 std::optional<std::int64_t> order1,
                                 std::optional<std::int64_t> order2) {
  return genealogy_edit(
      store, "update_relationship", "Edit relationship",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        KVR_READ(images.before, couple_snapshot(db, couple_id));
        KVR_TRY(store.update_relationship_row(couple_id, status, nature, order1, order2));
        KVR_READ(images.after, couple_snapshot(db, couple_id));
        // Read after the update, purely to fill images.affected. COALESCE turns an empty place in
        // the couple into 0, so both columns can be read as plain integers.
        KVR_TRY(db.query_row<bool>(
            "SELECT COALESCE(person1_id,0), COALESCE(person2_id,0) FROM relationship WHERE id=?1",
            {couple_id}, [&](const sqlite::Row& row) -> Result<bool> {
              images.affected = {KVR_TRY(row.get_int64(0)), KVR_TRY(row.get_int64(1))};
              return true;
            }));
        return {};
      });
}

}  // namespace editing
}  // namespace kvr_store
