// Removing a person from the tree: deleting one with everything it owns, and merging a
// duplicate into the person kept, with the preview shown before a merge.
#include <fmt/format.h>

#include <algorithm>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "families/descent.hpp"
#include "history/image_lists.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"
#include "people/editing_db.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::editing {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// Shared by merge_persons and merge_preview, so both refuse equal ids with the same message.
constexpr std::string_view SAME_PERSON = "cannot merge a person with themselves";
constexpr std::string_view PERSON_NOT_FOUND = "person not found";

// The child's lowest-id link becomes preferred unless one already is.
Result<void> prefer_first_link(sqlite::Connection& db, std::int64_t child_id) {
  // The NOT EXISTS guard leaves a child that still has a preferred link alone. A child with no
  // links makes the inner SELECT yield NULL, which matches no row, so the call succeeds without a
  // change. With links 9 and 12 left and neither preferred, 9 is chosen.
  KVR_TRY(
      db.execute("UPDATE child_link SET preferred=1 WHERE id=(\n"
                 "  SELECT id FROM child_link WHERE child_id=?1 ORDER BY id LIMIT 1)\n"
                 "  AND NOT EXISTS(SELECT 1 FROM child_link WHERE child_id=?1 AND preferred=1)",
                 {child_id}));
  return {};
}

// The rows in id order, each id once (rows without an integer id first).
void sort_unique_by_id(std::vector<RowImage>& rows) {
  // An empty optional compares less than a filled one, which is what puts rows without an integer
  // id first.
  const auto id_of = [](const RowImage& row) -> std::optional<std::int64_t> {
    const auto id = row.find("id");
    if (id == row.end() || !id->is_number_integer()) return std::nullopt;
    return id->get<std::int64_t>();
  };
  // Sorting brings rows with equal ids next to each other before the dedup. The sort is stable, so
  // among equals the row that was in the list earlier stays ahead.
  std::ranges::stable_sort(
      rows, [&](const RowImage& a, const RowImage& b) { return id_of(a) < id_of(b); });
  history::dedup_rows_by_id(rows);
}

// The person's image with every parent link of the children whose preferred link goes.
Result<RowImages> deletion_image(sqlite::Connection& db, std::int64_t person_id,
                                 const std::vector<std::int64_t>& children) {
  auto images = KVR_TRY(person_snapshot(db, person_id));
  auto& links = images["child_link"];
  // Deleting the person can make prefer_first_link change a link to a couple the person has no
  // part in. Those rows must be in the image too, or the recorded state would miss a row that the
  // deletion alters.
  auto theirs =
      KVR_TRY(workflows::snapshot(db, "child_link", "child_id IN (SELECT value FROM json_each(?1))",
                                  {sqlite::json_list(children)}));
  auto& more = theirs["child_link"];
  links.insert(links.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
  // A child's link to one of the person's own couples can come from both the snapshot and the
  // query above, so the joined list is reduced to one row per id.
  sort_unique_by_id(links);
  return images;
}

Result<void> remove_person(Store& store, std::int64_t person_id) {
  auto& db = connection(store);
  return in_savepoint(db, "genealogy_edit", [&]() -> Result<void> {
    // The list has to be taken before the DELETE, because it depends on links that the deletion is
    // about to remove. The loop below then uses it to repair those children.
    const auto children = KVR_TRY(store.preferred_child_ids(person_id));
    // Attachments point to their owner by kind and id, so they are cleared explicitly. The scope
    // is worked out from the person's rows and therefore has to be computed while these still
    // exist.
    KVR_TRY(attachments::purge(db, KVR_TRY(attachments::person_scope(db, person_id))));
    if (KVR_TRY(db.execute("DELETE FROM person WHERE id=?1", {person_id})) == 0)
      return fail_message(std::string(PERSON_NOT_FOUND));
    // Runs after the DELETE so that the lost links no longer count. A child with links 4
    // (preferred, now gone), 9 and 12 ends up with 9 preferred.
    for (std::int64_t child : children) KVR_TRY(prefer_first_link(db, child));
    store.log_change("person", person_id, "delete", "");
    return {};
  });
}

// --- Merging ---------------------------------------------------------------------------------

// Refuses a merge that would make a couple of one person with themself or a person their
// own ancestor, before anything is written.
Result<void> check_mergeable(Store& store, std::int64_t keep, std::int64_t duplicate) {
  auto& db = connection(store);
  const auto label = [&](std::int64_t id) { return relationships::spouse_label(store, id); };
  // The couple is looked for with the two persons in either place. Taking the lowest id makes the
  // message name the same couple each time when several exist.
  if (const auto shared = KVR_TRY(db.query_optional<std::int64_t>(
          "SELECT id FROM relationship WHERE (person1_id=?1 AND person2_id=?2)\n"
          "  OR (person1_id=?2 AND person2_id=?1) ORDER BY id LIMIT 1",
          {keep, duplicate}, [](const sqlite::Row& row) { return row.get_int64(0); })))
    return fail_message(fmt::format(
        "Cannot merge {} into {}: they are partners in couple #{}. Remove that couple first.",
        label(duplicate), label(keep), *shared));
  // Descent is tested in both directions, since either person may be the ancestor. Joining a
  // grandparent with a grandchild, for example, would leave the parent in between as both child
  // and parent of one person.
  if (KVR_TRY(descends_from(db, keep, duplicate)) || KVR_TRY(descends_from(db, duplicate, keep)))
    return fail_message(fmt::format(
        "Cannot merge {} into {}: one is an ancestor of the other. Remove or correct the parent "
        "link first.",
        label(duplicate), label(keep)));
  return {};
}

// The two counts don't overlap, because identical facts are deleted before the rest are
// reassigned. Five facts of which two have a match give dropped 2 and moved 3.
struct FactMoves {
  std::int64_t moved = 0;
  std::int64_t dropped = 0;
};

// Moves the facts of one owner to another of the same kind. A fact identical to one the
// target has (tag, date text, place and description) is dropped, its attachments going to
// that fact first.
Result<FactMoves> move_facts(sqlite::Connection& db, LinkTargetKind kind, std::int64_t from,
                             std::int64_t to) {
  const std::string_view code = kvr_core::model::link_target_kind_code(kind);
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  // Each source fact is paired with the lowest-id match on the target. COALESCE makes a NULL date
  // or description equal to an empty one and a NULL place equal to another NULL, which plain =
  // would not do. Columns outside these four are not compared, and several source facts may pair
  // with the same target fact. The pairs are collected first and acted on once the query has
  // finished.
  KVR_TRY(
      db.query("SELECT d.id, (SELECT k.id FROM fact k WHERE k.target_kind=?3 AND k.target_id=?1\n"
               "  AND k.tag=d.tag\n"
               "  AND COALESCE(k.date_text,'')=COALESCE(d.date_text,'')\n"
               "  AND COALESCE(k.place_id,-1)=COALESCE(d.place_id,-1)\n"
               "  AND COALESCE(k.description,'')=COALESCE(d.description,'')\n"
               "  ORDER BY k.id LIMIT 1)\n"
               "  FROM fact d WHERE d.target_kind=?3 AND d.target_id=?2",
               {to, from, std::string(code)}, [&](const sqlite::Row& row) -> Result<void> {
                 const auto same = KVR_TRY(row.get_optional_int64(1));
                 if (same) pairs.emplace_back(KVR_TRY(row.get_int64(0)), *same);
                 return {};
               }));
  std::vector<std::int64_t> dropped;
  for (const auto& [duplicate_fact, kept_fact] : pairs) {
    const LinkTarget gone{LinkTargetKind::Fact, duplicate_fact};
    KVR_TRY(attachments::retarget_attached_or_ignore(db, gone, {LinkTargetKind::Fact, kept_fact},
                                                     attachments::ATTACHMENT_TABLES));
    // Clears whatever the retarget left on the fact that is about to go, so no attachment row
    // keeps pointing to a deleted id.
    KVR_TRY(attachments::delete_attached(db, {&gone, 1}, attachments::ATTACHMENT_TABLES));
    dropped.push_back(duplicate_fact);
  }
  FactMoves moves;
  // Must come before the UPDATE below, which takes every fact still on the source and would
  // otherwise carry the identical ones over as well. Without pairs the list is empty and nothing
  // is deleted.
  KVR_READ(moves.dropped,
           db.execute("DELETE FROM fact WHERE id IN (SELECT value FROM json_each(?1))",
                      {sqlite::json_list(dropped)}));
  KVR_READ(moves.moved,
           db.execute("UPDATE fact SET target_id=?1 WHERE target_kind=?3 AND target_id=?2",
                      {to, from, std::string(code)}));
  return moves;
}

// Of several preferred facts of one tag, the lowest-id one stays preferred.
Result<void> keep_first_preferred(sqlite::Connection& db, LinkTargetKind kind, std::int64_t id) {
  // The lowest-id preferred fact of a tag has no lower rival, so it is not cleared, and every
  // other one can see it whatever order the rows are visited in. Preferred facts 3, 7 and 9 of one
  // tag leave 3. A tag without a preferred fact stays as it is.
  KVR_TRY(db.execute(
      "UPDATE fact SET preferred=0 WHERE target_kind=?1 AND target_id=?2 AND preferred=1\n"
      "  AND EXISTS(SELECT 1 FROM fact g WHERE g.target_kind=?1 AND g.target_id=?2\n"
      "  AND g.tag=fact.tag AND g.preferred=1 AND g.id<fact.id)",
      {std::string(kvr_core::model::link_target_kind_code(kind)), id}));
  return {};
}

// The couples the duplicate keeps after the spouse moves, each with the kept person's couple
// of the same partner (or empty place) that stopped the move.
Result<std::vector<std::pair<std::int64_t, std::int64_t>>> couples_to_fold(sqlite::Connection& db,
                                                                           std::int64_t keep,
                                                                           std::int64_t duplicate) {
  std::vector<std::pair<std::int64_t, std::int64_t>> folds;
  // The CASE picks the partner of the duplicate in couple d, and IS lets two empty places match,
  // where = would yield NULL. With kept person 1, duplicate 2, couple 10 of (1, 5) and couple 11
  // of (5, 2), the partner is 5 in both, so the pair is (11, 10). Couples without a counterpart
  // are left out.
  KVR_TRY(db.query(
      "SELECT d.id, (SELECT k.id FROM relationship k WHERE k.id<>d.id AND (\n"
      "  (k.person1_id=?1 AND k.person2_id IS CASE WHEN d.person1_id=?2 THEN d.person2_id ELSE "
      "d.person1_id END)\n"
      "  OR (k.person2_id=?1 AND k.person1_id IS CASE WHEN d.person1_id=?2 THEN d.person2_id "
      "ELSE d.person1_id END))\n"
      "  ORDER BY k.id LIMIT 1)\n"
      "  FROM relationship d WHERE d.person1_id=?2 OR d.person2_id=?2 ORDER BY d.id",
      {keep, duplicate}, [&](const sqlite::Row& row) -> Result<void> {
        const auto into = KVR_TRY(row.get_optional_int64(1));
        if (into) folds.emplace_back(KVR_TRY(row.get_int64(0)), *into);
        return {};
      }));
  return folds;
}

// Folds the duplicate's couple into the kept one: its children join the kept couple after its
// own (a child of both keeps one link, preferred when either was), then its facts and
// attachments move. The number of child links moved.
Result<std::int64_t> fold_couple(sqlite::Connection& db, std::int64_t from, std::int64_t into) {
  // Has to run before the links move: it carries the preferred flag to the kept couple's link for
  // a child of both, and that child's other link is not moved below.
  KVR_TRY(
      db.execute("UPDATE child_link SET preferred=1 WHERE relationship_id=?2 AND preferred=0\n"
                 "  AND child_id IN (SELECT child_id FROM child_link WHERE relationship_id=?1 AND "
                 "preferred=1)",
                 {from, into}));
  // Adding the kept couple's highest order puts the newcomers behind its own children: with orders
  // 1 and 2 there, incoming 1 and 2 become 3 and 4. A kept couple without children gives 0, so the
  // orders stay unchanged. Children already in the kept couple are skipped and not counted.
  const auto moved = KVR_TRY(db.execute(
      "UPDATE child_link SET relationship_id=?2,\n"
      "  child_order=child_order+(SELECT COALESCE(MAX(k.child_order),0) FROM child_link k WHERE "
      "k.relationship_id=?2)\n"
      "  WHERE relationship_id=?1 AND child_id NOT IN (SELECT child_id FROM child_link WHERE "
      "relationship_id=?2)",
      {from, into}));
  KVR_TRY(move_facts(db, LinkTargetKind::Relationship, from, into));
  // Both couples may have had a preferred fact of the same tag, so the flags are settled again
  // after the move.
  KVR_TRY(keep_first_preferred(db, LinkTargetKind::Relationship, into));
  KVR_TRY(attachments::retarget_attached_or_ignore(db, {LinkTargetKind::Relationship, from},
                                                   {LinkTargetKind::Relationship, into},
                                                   attachments::ATTACHMENT_TABLES));
  return moved;
}

// The moves of the duplicate's own rows to the kept person, ?1 the kept and ?2 the duplicate.
Result<void> move_person_rows(sqlite::Connection& db, std::int64_t keep, std::int64_t duplicate,
                              MergeResult& result) {
  const sqlite::Params ids = {keep, duplicate};
  const auto run = [&](std::string_view sql) { return db.execute(sql, ids); };
  // Notes, citations, media and tags share one pattern: copy the rows under the kept person, skip
  // those that break a uniqueness rule, then delete the originals, skipped ones included. The
  // count covers the rows inserted, not the skipped ones. Copies are new rows with new ids, which
  // matters for the after image in merge_persons.
  KVR_READ(result.moved_notes,
           run("INSERT OR IGNORE INTO note(target_kind, target_id, category, text, private, "
               "format)\n"
               "  SELECT 'person', ?1, category, text, private, format FROM note\n"
               "  WHERE target_kind='person' AND target_id=?2"));
  KVR_TRY(run("DELETE FROM note WHERE target_kind='person' AND target_id=?2"));
  KVR_READ(result.moved_citations,
           run("INSERT OR IGNORE INTO citation_link(citation_id, target_kind, target_id, "
               "certainty, justification)\n"
               "  SELECT citation_id, 'person', ?1, certainty, justification FROM citation_link\n"
               "  WHERE target_kind='person' AND target_id=?2"));
  KVR_TRY(run("DELETE FROM citation_link WHERE target_kind='person' AND target_id=?2"));
  // The portrait flag survives the copy only if the kept person has no portrait yet; otherwise the
  // picture is copied with the flag at 0.
  KVR_READ(result.moved_media,
           run("INSERT OR IGNORE INTO media_link(media_item_id, target_kind, target_id, "
               "link_order, private, portrait)\n"
               "  SELECT media_item_id, 'person', ?1, link_order, private,\n"
               "  portrait AND NOT EXISTS (SELECT 1 FROM media_link k\n"
               "  WHERE k.target_kind='person' AND k.target_id=?1 AND k.portrait=1)\n"
               "  FROM media_link WHERE target_kind='person' AND target_id=?2"));
  KVR_TRY(run("DELETE FROM media_link WHERE target_kind='person' AND target_id=?2"));
  KVR_READ(result.moved_tags,
           run("INSERT OR IGNORE INTO tag_link(tag_id, target_kind, target_id)\n"
               "  SELECT tag_id, 'person', ?1 FROM tag_link WHERE target_kind='person' AND "
               "target_id=?2"));
  KVR_TRY(run("DELETE FROM tag_link WHERE target_kind='person' AND target_id=?2"));
  KVR_TRY(run("UPDATE task SET target_id=?1 WHERE target_kind='person' AND target_id=?2"));
  // A link whose url the kept person already has is deleted first, so that the UPDATE after it
  // moves just the remaining ones and creates no repeated url.
  KVR_TRY(
      run("DELETE FROM web_link WHERE target_kind='person' AND target_id=?2 AND EXISTS (\n"
          "  SELECT 1 FROM web_link k WHERE k.target_kind='person' AND k.target_id=?1 AND "
          "k.url=web_link.url)"));
  KVR_TRY(run("UPDATE web_link SET target_id=?1 WHERE target_kind='person' AND target_id=?2"));
  // A couple changes hands only if the kept person has none with the same partner, in either
  // place; IS makes an empty partner place count as equal to another empty one. Couples held back
  // here keep naming the duplicate, and couples_to_fold picks them up afterwards, so these updates
  // must run before it.
  KVR_READ(result.moved_spouse_links,
           run("UPDATE relationship SET person1_id=?1 WHERE person1_id=?2\n"
               "  AND NOT EXISTS (SELECT 1 FROM relationship r2\n"
               "  WHERE (r2.person1_id=?1 AND r2.person2_id IS relationship.person2_id)\n"
               "  OR (r2.person2_id=?1 AND r2.person1_id IS relationship.person2_id))"));
  KVR_TRY(
      run("UPDATE relationship SET person2_id=?1 WHERE person2_id=?2\n"
          "  AND NOT EXISTS (SELECT 1 FROM relationship r2\n"
          "  WHERE (r2.person1_id=?1 AND r2.person2_id IS relationship.person1_id)\n"
          "  OR (r2.person2_id=?1 AND r2.person1_id IS relationship.person1_id))"));
  // Counts the children of folded couples only. A couple that moved whole keeps its id, so its
  // child links need no change.
  for (const auto& [from, into] : KVR_TRY(couples_to_fold(db, keep, duplicate)))
    result.moved_children += KVR_TRY(fold_couple(db, from, into));
  // A copied link stays preferred only when the kept person has no preferred parents yet.
  KVR_READ(result.moved_parent_links,
           run("INSERT OR IGNORE INTO child_link(child_id, relationship_id, father_nature, "
               "mother_nature, child_order, preferred, private)\n"
               "  SELECT ?1, relationship_id, father_nature, mother_nature, child_order,\n"
               "  preferred AND NOT EXISTS (SELECT 1 FROM child_link k WHERE k.child_id=?1 AND "
               "k.preferred=1), private\n"
               "  FROM child_link WHERE child_id=?2"));
  KVR_TRY(run("DELETE FROM child_link WHERE child_id=?2"));
  // The names are kept as alternates without the preferred flag, so they can't compete with the
  // kept person's preferred name.
  KVR_READ(result.moved_names,
           run("UPDATE person_name SET person_id=?1, kind='alternate', preferred=0 WHERE "
               "person_id=?2"));
  return {};
}

// The order matters: everything to be kept is moved off the duplicate first, because the purge and
// the DELETE near the end remove what is still attached to it. The result collects the counts
// along the way.
Result<MergeResult> merge_into(Store& store, std::int64_t keep, std::int64_t duplicate) {
  auto& db = connection(store);
  MergeResult result;
  const auto facts = KVR_TRY(move_facts(db, LinkTargetKind::Person, duplicate, keep));
  result.moved_facts = facts.moved;
  result.dropped_duplicate_facts = facts.dropped;
  KVR_TRY(move_person_rows(db, keep, duplicate, result));
  // For births and deaths the lowest id wins whatever the flags said before, even if none was set.
  // If the kept person's preferred birth is fact 12 and fact 7 arrives from the duplicate, 7
  // becomes preferred and 12 loses the flag. Other tags are left to keep_first_preferred, which
  // only resolves clashes.
  KVR_TRY(
      db.execute("UPDATE fact SET preferred = CASE WHEN id = (\n"
                 "  SELECT MIN(id) FROM fact g\n"
                 "  WHERE g.target_kind='person' AND g.target_id=?1 AND g.tag = fact.tag\n"
                 "  ) THEN 1 ELSE 0 END\n"
                 "  WHERE target_kind='person' AND target_id=?1 AND tag IN ('BIRT','DEAT')",
                 {keep}));
  KVR_TRY(keep_first_preferred(db, LinkTargetKind::Person, keep));
  KVR_TRY(attachments::purge(db, KVR_TRY(attachments::person_scope(db, duplicate))));
  KVR_TRY(db.execute("DELETE FROM person WHERE id=?1", {duplicate}));
  // Comes last so that the cache is rebuilt from the merged names, facts and links.
  KVR_TRY(store.refresh_person_cache(keep));
  return result;
}

}  // namespace

Result<void> delete_person(Store& store, std::int64_t person_id) {
  return genealogy_edit(store, "delete_person", "Delete person",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          const auto children = KVR_TRY(store.preferred_child_ids(person_id));
                          // The image needs the list of children and must be taken before
                          // remove_person writes anything.
                          KVR_READ(images.before, deletion_image(db, person_id, children));
                          KVR_TRY(remove_person(store, person_id));
                          // Looks up the rows named in the before image again, so the two images
                          // describe the same set, including the child links whose preferred flag
                          // was changed.
                          KVR_READ(images.after, history::current_rows(db, images.before));
                          images.affected = {person_id};
                          return {};
                        });
}

Result<MergeResult> merge_persons(Store& store, std::int64_t keep_id, std::int64_t duplicate_id) {
  if (keep_id == duplicate_id) return fail_message(std::string(SAME_PERSON));
  for (std::int64_t id : {keep_id, duplicate_id})
    if (!KVR_TRY(store.person_exists(id))) return fail_message(std::string(PERSON_NOT_FOUND));
  // The checks run before genealogy_edit is entered, so a refused merge starts no edit.
  KVR_TRY(check_mergeable(store, keep_id, duplicate_id));
  return genealogy_edit(
      store, "merge_person", "Merge person",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<MergeResult> {
        // Both persons are captured before the first write and joined into one image, since the
        // merge changes rows of either.
        const RowImages people[] = {KVR_TRY(person_snapshot(db, keep_id)),
                                    KVR_TRY(person_snapshot(db, duplicate_id))};
        images.before = merge_snapshots(people);
        const auto result = KVR_TRY(merge_into(store, keep_id, duplicate_id));
        // Two sources are needed. The fresh snapshot of the kept person brings in rows the merge
        // created, such as copied notes, whose ids the before image can't contain. The lookup by
        // the before image covers the rows that were there already, among them those of the
        // duplicate.
        const RowImages now[] = {KVR_TRY(person_snapshot(db, keep_id)),
                                 KVR_TRY(history::current_rows(db, images.before))};
        images.after = merge_snapshots(now);
        images.affected = {keep_id, duplicate_id};
        return result;
      });
}

// Only reads. The conflicts are notices for the user and block nothing: merge_persons does not
// consult them and makes its own checks.
Result<MergePreview> merge_preview(Store& store, std::int64_t keep_id, std::int64_t duplicate_id) {
  if (keep_id == duplicate_id) return fail_message(std::string(SAME_PERSON));
  const auto keep = KVR_TRY(queries::person_usage(store, keep_id));
  const auto duplicate = KVR_TRY(queries::person_usage(store, duplicate_id));
  MergePreview preview;
  // This and the two tests below go by counts alone, without comparing rows. Three facts against
  // one produce the facts notice even if no two of them are identical.
  if (keep.parents > 0 && duplicate.parents > 0)
    preview.conflicts.emplace_back(
        "both persons have parent links; the duplicate's links will be moved (or skipped when a "
        "link already exists)");
  if (keep.spouse_links > 0 && duplicate.spouse_links > 0)
    preview.conflicts.emplace_back(
        "both persons have spouse links; shared relationships may already exist");
  if (keep.facts > 0 && duplicate.facts > 0)
    preview.conflicts.emplace_back(
        "both persons have facts; identical facts will be dropped from the duplicate");
  KVR_READ(preview.keep, store.person_summary(keep_id));
  KVR_READ(preview.duplicate, store.person_summary(duplicate_id));
  preview.keep_facts = keep.facts;
  preview.duplicate_facts = duplicate.facts;
  preview.keep_notes = keep.notes;
  preview.duplicate_notes = duplicate.notes;
  preview.keep_citations = keep.citations;
  preview.duplicate_citations = duplicate.citations;
  preview.keep_media = keep.media;
  preview.duplicate_media = duplicate.media;
  preview.keep_parent_links = keep.parents;
  preview.duplicate_parent_links = duplicate.parents;
  preview.keep_spouse_links = keep.spouse_links;
  preview.duplicate_spouse_links = duplicate.spouse_links;
  preview.duplicate_children = duplicate.children;
  return preview;
}

}  // namespace kvr_store::editing
